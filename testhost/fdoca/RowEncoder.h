// The rows of query data (QRYDTA): per row the null SQLCA indicator, the data group indicator and
// each column's value (with its null indicator when nullable), encoded straight from the
// statement's current row into the query block.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testhost/data/HostCodePage.h"
#include "testhost/data/HostTypes.h"
#include "testhost/store/HostStatement.h"

namespace testhost::fdoca {

// The encoder of one query's rows: each column's encoding and the bound of a row's bytes are
// worked out once. The columns and the page must outlive the encoder.
class CRowEncoder {
 public:
  CRowEncoder(const std::vector<ResultColumn>& columns, const CHostCodePage& page);

  // The most bytes one row takes.
  std::size_t RowBound() const { return bound_; }
  // Writes the statement's current row at out, which has room for RowBound() bytes, and answers
  // where the row ends. Throws CSqlError when a value does not fit its column's type; the bytes
  // from out on are then of no use.
  std::uint8_t* Write(sqlite3_stmt* stmt, std::uint8_t* out) const;
  // Appends the statement's current row; on a CSqlError out is as it was.
  void Append(sqlite3_stmt* stmt, std::vector<std::uint8_t>& out) const;

 private:
  struct Column {
    HostType type;
    bool nullable;
    std::uint16_t length;  // characters of CHAR and VARCHAR, bytes of the other types
    std::uint8_t precision, scale;
    const std::string* name;
  };

  std::vector<Column> columns_;
  const CHostCodePage* page_;
  bool zonedDigits_ = true;  // the page has the digits at F0-F9
  std::size_t bound_ = 2;
};

// One row with a single use encoder.
void AppendRow(sqlite3_stmt* stmt, const std::vector<ResultColumn>& columns, const CHostCodePage& page,
               std::vector<std::uint8_t>& out);

}  // namespace testhost::fdoca
