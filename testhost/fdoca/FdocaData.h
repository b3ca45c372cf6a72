// The FD:OCA data of the host's replies and of the requester's input: the SQLCA, the SQLDA
// columns of SQLDARD, the query descriptor (QRYDSC), the error row of query data (QRYDTA; the
// rows themselves are RowEncoder.h's) and the parameter values of SQLDTA. Character data is in the host CCSID, numbers big-endian, decimals
// packed or zoned, dates and times in the host's ISO forms.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "testhost/data/HostCodePage.h"
#include "testhost/store/HostStatement.h"

namespace testhost::fdoca {

struct Sqlca {
  std::int32_t sqlcode = 0;
  std::string sqlstate = "00000";
  std::string errproc = "TESTHOST";
  std::array<std::int32_t, 6> errd{};
  std::vector<std::string> tokens;

  static Sqlca From(const CSqlError& e);
};

// SQLCAGRP with its extension, or the single null byte when ca is null.
void AppendSqlca(std::vector<std::uint8_t>& out, const Sqlca* ca, const CHostCodePage& page, std::string_view rdbName);

// Which texts the SQLDAGRPs carry: name, label and column text; name and label; the name only.
enum class SqldaTexts { All, NoColumnText, NameOnly };

// The column part of SQLDARD: the count and one SQLDAGRP per column.
void AppendSqldaColumns(std::vector<std::uint8_t>& out, const std::vector<ResultColumn>& columns,
                        const CHostCodePage& page, SqldaTexts texts = SqldaTexts::All);

// QRYDSC data: the group descriptor of the row's columns (84 per triplet, then continuations),
// the SQLCA-and-data row layout and the repeating answer set layout.
std::vector<std::uint8_t> QueryDescriptor(const std::vector<ResultColumn>& columns);

// A row that carries an error: the SQLCA and a null data group.
void AppendErrorRow(const Sqlca& ca, const CHostCodePage& page, std::string_view rdbName, std::vector<std::uint8_t>& out);

// Decodes the FDODSC and FDODTA of an SQLDTA object and binds the values to the statement's
// markers. Throws CSqlError (-313 a wrong number of values, -302 a value that cannot be read)
// or ddm::CSyntaxError when the object is malformed.
void BindSqldta(std::span<const std::uint8_t> sqldta, sqlite3_stmt* stmt, const CHostCodePage& requesterPage);

}  // namespace testhost::fdoca
