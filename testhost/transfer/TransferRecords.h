// What a transfer SELECT answers: a field description (35 bytes) per result column and one data
// record per row, in the layouts of common/TransferLibrary.h. Text is EBCDIC of the request's
// CCSID, numbers are big-endian, DECIMAL is packed and NUMERIC zoned, dates and times are text
// in the session's formats; a varying field carries its maximum length, the bytes after its
// value X'00'; the null indicators (X'F1' NULL, X'F0' a value) follow the fields, and a NULL
// field holds the value zero or blanks.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testhost/data/HostCodePage.h"
#include "testhost/store/HostStatement.h"
#include "testhost/transfer/SessionFormats.h"

namespace testhost::transfer {

// The longest record the transfer function carries.
inline constexpr std::size_t kMaxTransferRecord = 32767;

struct TransferField {
  std::string name;
  HostColumnType type;
  bool nullable = true;
  std::uint8_t code = 0;
  std::uint16_t length = 0;  // bytes; of a varying field its maximum
  std::uint8_t scale = 0;
  bool varying = false;
  std::size_t Width() const { return length + (varying ? 2u : 0u); }
};

// The fields of a prepared query. Throws CRefusal (WS2553, WS2560, WS2561) for a result the
// transfer function cannot describe or carry.
std::vector<TransferField> DescribeResult(const CHostStatement& statement, const SessionFormats& formats);

std::array<std::uint8_t, 35> FieldDescription(const TransferField& field);
std::size_t RecordLength(const std::vector<TransferField>& fields);

// Appends the record of the statement's current row. Throws CSqlError for a stored value that
// does not fit its column.
void AppendDataRecord(sqlite3_stmt* row, const std::vector<TransferField>& fields, const CHostCodePage& page,
                      const SessionFormats& formats, std::vector<std::uint8_t>& out);

}  // namespace testhost::transfer
