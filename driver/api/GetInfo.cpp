/*
 * Answers what an application asks about the driver: its properties by information type, and which
 * API functions it exports. Three constant tables fill a map whose entries hold text, a 16-bit
 * number or a 32-bit number, and an entry keeps that kind for life. A request is validated, looked
 * up, replaced by the connection's own value where there is one, and then copied to the caller's
 * buffer. The function queries use a separate list of exported numbers. Error paths depend on Fail
 * not returning, because the code after it uses what was just found invalid.
 */
#include "driver/api/GetInfo.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "driver/api/Connection.h"
#include "driver/base/StringTable.h"

namespace {

// Driver-specific information types.
constexpr SQLUSMALLINT kInfoDriverCorrelationName = 65000;
// This type and the one above give the same answers as the standard SQL_NON_NULLABLE_COLUMNS and
// SQL_CORRELATION_NAME, so a change to one of a pair should be weighed for the other.
constexpr SQLUSMALLINT kInfoDriverNonNullableColumns = 65001;
constexpr SQLUSMALLINT kInfoDriver65003 = 65003;

// A row of the text table. The constructor turns text into a std::string, so it must not be null;
// an empty answer is written as "".
struct TextAnswer {
  SQLUSMALLINT type;
  const char* text;
};
// A row of either number table. The table, not this type, decides the width: values in kShorts are
// cut to 16 bits on loading, so they must not exceed 65535.
struct NumberAnswer {
  SQLUSMALLINT type;
  std::uint32_t value;
};

// An information type may stand in only one of the three tables. The map keeps the first kind it
// is given, so a type repeated in kShorts would stay text and its number would be silently
// dropped.
constexpr TextAnswer kTexts[] = {
    {SQL_DRIVER_NAME, "DVODBC32.DLL"},
    {SQL_DRIVER_VER, "03.00.0007"},
    {SQL_ODBC_VER, ""},
    {SQL_ROW_UPDATES, "N"},
    {SQL_SEARCH_PATTERN_ESCAPE, "\\"},
    {SQL_DBMS_NAME, "AS/400"},
    {SQL_DBMS_VER, "03.10.0000"},
    {SQL_ACCESSIBLE_TABLES, "N"},
    {SQL_ACCESSIBLE_PROCEDURES, "N"},
    {SQL_PROCEDURES, "N"},
    {SQL_EXPRESSIONS_IN_ORDERBY, "N"},
    {SQL_IDENTIFIER_QUOTE_CHAR, " "},
    {SQL_MULT_RESULT_SETS, "N"},
    {SQL_MULTIPLE_ACTIVE_TXN, "N"},
    {SQL_OUTER_JOINS, "Y"},
    {SQL_OWNER_TERM, "Owner"},
    {SQL_PROCEDURE_TERM, "Stored Procedure"},
    {SQL_QUALIFIER_NAME_SEPARATOR, "."},
    {SQL_QUALIFIER_TERM, "Database"},
    {SQL_TABLE_TERM, "Table"},
    {SQL_ODBC_SQL_OPT_IEF, "N"},
    {SQL_DRIVER_ODBC_VER, "02.50"},
    {SQL_COLUMN_ALIAS, "Y"},
    {SQL_KEYWORDS, ""},
    {SQL_ORDER_BY_COLUMNS_IN_SELECT, "Y"},
    {SQL_SPECIAL_CHARACTERS, "#@$%&*{}<>|?//="},
    {SQL_MAX_ROW_SIZE_INCLUDES_LONG, "N"},
    {SQL_NEED_LONG_DATA_LEN, "N"},
    {SQL_LIKE_ESCAPE_CLAUSE, "N"},
    // Taken from the connection when one is given.
    {SQL_DATA_SOURCE_NAME, ""},
    {SQL_SERVER_NAME, ""},
    {SQL_DATABASE_NAME, ""},
    {SQL_USER_NAME, ""},
    {SQL_DATA_SOURCE_READ_ONLY, "Y"},
};

// Being listed here means the application receives exactly two bytes. Moving a row to kLongs would
// make the driver write four into a buffer the caller may have sized for two.
constexpr NumberAnswer kShorts[] = {
    {SQL_ACTIVE_CONNECTIONS, 10},
    {SQL_ACTIVE_STATEMENTS, 0},
    {SQL_ODBC_API_CONFORMANCE, SQL_OAC_LEVEL1},
    {SQL_ODBC_SAG_CLI_CONFORMANCE, SQL_OSCC_NOT_COMPLIANT},
    {SQL_ODBC_SQL_CONFORMANCE, SQL_OSC_MINIMUM},
    {SQL_CONCAT_NULL_BEHAVIOR, SQL_CB_NULL},
    {SQL_CURSOR_COMMIT_BEHAVIOR, SQL_CB_DELETE},
    {SQL_CURSOR_ROLLBACK_BEHAVIOR, SQL_CB_DELETE},
    {SQL_IDENTIFIER_CASE, SQL_IC_MIXED},
    {SQL_MAX_COLUMN_NAME_LEN, 128},
    {SQL_MAX_CURSOR_NAME_LEN, 32},
    {SQL_MAX_OWNER_NAME_LEN, 10},
    {SQL_MAX_PROCEDURE_NAME_LEN, 10},
    {SQL_MAX_QUALIFIER_NAME_LEN, 127},
    {SQL_MAX_TABLE_NAME_LEN, 128},
    {SQL_TXN_CAPABLE, SQL_TC_ALL},
    {SQL_CORRELATION_NAME, SQL_CN_ANY},
    {SQL_NON_NULLABLE_COLUMNS, SQL_NNC_NON_NULL},
    {SQL_FILE_USAGE, SQL_FILE_NOT_SUPPORTED},
    {SQL_NULL_COLLATION, SQL_NC_END},
    {SQL_GROUP_BY, SQL_GB_GROUP_BY_EQUALS_SELECT},
    {SQL_QUOTED_IDENTIFIER_CASE, SQL_IC_SENSITIVE},
    {SQL_MAX_COLUMNS_IN_GROUP_BY, 0},
    {SQL_MAX_COLUMNS_IN_INDEX, 0},
    {SQL_MAX_COLUMNS_IN_ORDER_BY, 0},
    {SQL_MAX_COLUMNS_IN_SELECT, 0},
    {SQL_MAX_COLUMNS_IN_TABLE, 0},
    {SQL_MAX_TABLES_IN_SELECT, 0},
    {SQL_MAX_USER_NAME_LEN, 10},
    {SQL_QUALIFIER_LOCATION, SQL_QL_START},
    {kInfoDriverCorrelationName, SQL_CN_ANY},
    {kInfoDriverNonNullableColumns, SQL_NNC_NON_NULL},
    {kInfoDriver65003, 111},
};

// These answers are written as four bytes. Many are bit masks, such as SQL_GETDATA_EXTENSIONS,
// which joins two flags, and a zero in the SQL_CONVERT rows says that no conversion from that type
// is offered.
constexpr NumberAnswer kLongs[] = {
    {SQL_FETCH_DIRECTION, 63},
    {SQL_DEFAULT_TXN_ISOLATION, 0},
    {SQL_SCROLL_CONCURRENCY, SQL_SCCO_READ_ONLY},
    {SQL_SCROLL_OPTIONS, SQL_SO_FORWARD_ONLY},
    {SQL_CONVERT_FUNCTIONS, 0},
    {SQL_NUMERIC_FUNCTIONS, 126415},
    {SQL_STRING_FUNCTIONS, 24223},
    {SQL_SYSTEM_FUNCTIONS, SQL_FN_SYS_USERNAME},
    {SQL_TIMEDATE_FUNCTIONS, 8191},
    {SQL_CONVERT_BIGINT, 0},
    {SQL_CONVERT_BINARY, 0},
    {SQL_CONVERT_BIT, 0},
    {SQL_CONVERT_CHAR, 0},
    {SQL_CONVERT_DATE, 0},
    {SQL_CONVERT_DECIMAL, 0},
    {SQL_CONVERT_DOUBLE, 0},
    {SQL_CONVERT_FLOAT, 0},
    {SQL_CONVERT_INTEGER, 0},
    {SQL_CONVERT_LONGVARCHAR, 0},
    {SQL_CONVERT_NUMERIC, 0},
    {SQL_CONVERT_REAL, 0},
    {SQL_CONVERT_SMALLINT, 0},
    {SQL_CONVERT_TIME, 0},
    {SQL_CONVERT_TIMESTAMP, 0},
    {SQL_CONVERT_TINYINT, 0},
    {SQL_CONVERT_VARBINARY, 0},
    {SQL_CONVERT_VARCHAR, 0},
    {SQL_CONVERT_LONGVARBINARY, 0},
    {SQL_TXN_ISOLATION_OPTION, 1},
    {SQL_LOCK_TYPES, 1},
    {SQL_POS_OPERATIONS, 1},
    {SQL_POSITIONED_STATEMENTS, 0},
    {SQL_GETDATA_EXTENSIONS, SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER},
    {SQL_BOOKMARK_PERSISTENCE, 0},
    {SQL_STATIC_SENSITIVITY, 0},
    {SQL_ALTER_TABLE, 0},
    {SQL_OWNER_USAGE, 0},
    {SQL_QUALIFIER_USAGE, 0},
    {SQL_SUBQUERIES, 31},
    {SQL_UNION, SQL_U_UNION_ALL},
    {SQL_MAX_INDEX_SIZE, 0},
    {SQL_MAX_ROW_SIZE, 0},
    {SQL_MAX_STATEMENT_LEN, 0},
    {SQL_MAX_CHAR_LITERAL_LEN, 255},
    {SQL_TIMEDATE_ADD_INTERVALS, 0},
    {SQL_TIMEDATE_DIFF_INTERVALS, 0},
    {SQL_MAX_BINARY_LITERAL_LEN, 0},
};

// The functions of the export table, by SQL_API number.
constexpr SQLUSMALLINT kExported[] = {
    SQL_API_SQLALLOCCONNECT,
    SQL_API_SQLALLOCENV,
    SQL_API_SQLALLOCSTMT,
    SQL_API_SQLBINDCOL,
    SQL_API_SQLCANCEL,
    SQL_API_SQLCOLATTRIBUTES,
    SQL_API_SQLCONNECT,
    SQL_API_SQLDESCRIBECOL,
    SQL_API_SQLDISCONNECT,
    SQL_API_SQLERROR,
    SQL_API_SQLEXECDIRECT,
    SQL_API_SQLEXECUTE,
    SQL_API_SQLFETCH,
    SQL_API_SQLFREECONNECT,
    SQL_API_SQLFREEENV,
    SQL_API_SQLFREESTMT,
    SQL_API_SQLGETCURSORNAME,
    SQL_API_SQLNUMRESULTCOLS,
    SQL_API_SQLPREPARE,
    SQL_API_SQLROWCOUNT,
    SQL_API_SQLSETCURSORNAME,
    SQL_API_SQLTRANSACT,
    SQL_API_SQLCOLUMNS,
    SQL_API_SQLDRIVERCONNECT,
    SQL_API_SQLGETCONNECTOPTION,
    SQL_API_SQLGETDATA,
    SQL_API_SQLGETFUNCTIONS,
    SQL_API_SQLGETINFO,
    SQL_API_SQLGETSTMTOPTION,
    SQL_API_SQLGETTYPEINFO,
    SQL_API_SQLPARAMDATA,
    SQL_API_SQLPUTDATA,
    SQL_API_SQLSETCONNECTOPTION,
    SQL_API_SQLSETSTMTOPTION,
    SQL_API_SQLSPECIALCOLUMNS,
    SQL_API_SQLSTATISTICS,
    SQL_API_SQLTABLES,
    SQL_API_SQLBROWSECONNECT,
    SQL_API_SQLCOLUMNPRIVILEGES,
    SQL_API_SQLDESCRIBEPARAM,
    SQL_API_SQLEXTENDEDFETCH,
    SQL_API_SQLFOREIGNKEYS,
    SQL_API_SQLMORERESULTS,
    SQL_API_SQLNATIVESQL,
    SQL_API_SQLNUMPARAMS,
    SQL_API_SQLPARAMOPTIONS,
    SQL_API_SQLPRIMARYKEYS,
    SQL_API_SQLPROCEDURECOLUMNS,
    SQL_API_SQLPROCEDURES,
    SQL_API_SQLSETPOS,
    SQL_API_SQLSETSCROLLOPTIONS,
    SQL_API_SQLTABLEPRIVILEGES,
    SQL_API_SQLBINDPARAMETER,
};

// ODBC 2 function numbers: 1 to 23 (the core functions) and 40 to 72 (the extensions).
bool IsFunctionNumber(SQLUSMALLINT f) { return (f >= 1 && f <= 23) || (f >= 40 && f <= 72); }

// A linear search, used for questions about one function. The request for all functions walks the
// list instead.
bool IsExported(SQLUSMALLINT f) {
  return std::find(std::begin(kExported), std::end(kExported), f) != std::end(kExported);
}

}  // namespace

// Works in two passes because the setters change only entries that already exist with the right
// kind. The first three loops create each entry and fix its kind, and the last three store the
// values.
CGetInfo::CGetInfo() {
  for (const auto& t : kTexts) answers_.emplace(t.type, std::string());
  for (const auto& s : kShorts) answers_.emplace(s.type, std::uint16_t{0});
  for (const auto& l : kLongs) answers_.emplace(l.type, std::uint32_t{0});
  for (const auto& t : kTexts) SetInfoString(t.type, t.text);
  for (const auto& s : kShorts) SetInfoShort(s.type, static_cast<std::uint16_t>(s.value));
  for (const auto& l : kLongs) SetInfoLong(l.type, l.value);
}

// An unknown type, or one that holds another kind, is ignored without notice. SetInfoShort on
// SQL_FETCH_DIRECTION, for example, changes nothing, since that entry holds 32 bits. This keeps
// the number of bytes an application gets for a type constant.
void CGetInfo::SetInfoShort(SQLUSMALLINT type, std::uint16_t value) {
  if (auto it = answers_.find(type); it != answers_.end() && std::holds_alternative<std::uint16_t>(it->second))
    it->second = value;
}

void CGetInfo::SetInfoLong(SQLUSMALLINT type, std::uint32_t value) {
  if (auto it = answers_.find(type); it != answers_.end() && std::holds_alternative<std::uint32_t>(it->second))
    it->second = value;
}

// The text is taken by value and moved into the map, so an accepted string is not copied a second
// time.
void CGetInfo::SetInfoString(SQLUSMALLINT type, std::string text) {
  if (auto it = answers_.find(type); it != answers_.end() && std::holds_alternative<std::string>(it->second))
    it->second = std::move(text);
}

// Zero stands for a missing type and for one of another kind, but it is also a real answer, as for
// SQL_ACTIVE_STATEMENTS. A caller cannot tell these apart.
std::uint16_t CGetInfo::ShortAnswer(SQLUSMALLINT type) const {
  auto it = answers_.find(type);
  if (it == answers_.end() || !std::holds_alternative<std::uint16_t>(it->second)) return 0;
  return std::get<std::uint16_t>(it->second);
}

// A packageWord of 0 or below gives SQL_TC_NONE. With 1 or more, with no engine data, or with no
// connection, the stored answer applies, which the constructor sets to SQL_TC_ALL.
SQLUSMALLINT CGetInfo::TransactionCapable(const CConnection* connection) const {
  if (connection != nullptr) {
    // A connection whose engine data has no transaction word has no transactions.
    if (const CConnectionData* data = connection->Data(); data != nullptr && data->packageWord <= 0) return SQL_TC_NONE;
  }
  return ShortAnswer(SQL_TXN_CAPABLE);
}

// The result points either into the map or at fromConnection, which the caller supplies and must
// keep alive as long as it uses the pointer. Null means the type is in none of the tables, and
// this is tested first, so a connection cannot add types.
const CGetInfo::Answer* CGetInfo::Find(const CConnection* connection, SQLUSMALLINT type, Answer& fromConnection) const {
  auto it = answers_.find(type);
  if (it == answers_.end()) return nullptr;
  if (connection == nullptr) return &it->second;
  switch (type) {
    case SQL_DATA_SOURCE_NAME:
    // The driver has no separate server name, so both types are answered with the data source
    // name.
    case SQL_SERVER_NAME: fromConnection = connection->DataSourceName(); return &fromConnection;
    case SQL_DATABASE_NAME: fromConnection = connection->Database(); return &fromConnection;
    case SQL_USER_NAME: fromConnection = connection->UserId(); return &fromConnection;
    case SQL_DATA_SOURCE_READ_ONLY: {
      const CConnectionData* data = connection->Data();
      // "N" needs engine data that is present and has readOnly equal to 0. Without data the answer
      // is the cautious "Y", which is also the table's default.
      fromConnection = std::string(data != nullptr && data->readOnly == 0 ? "N" : "Y");
      return &fromConnection;
    }
    // The 16-bit type picks the variant's short alternative, so the connection's answer has the
    // same width as the stored one.
    case SQL_TXN_CAPABLE: fromConnection = std::uint16_t{TransactionCapable(connection)}; return &fromConnection;
    default: return &it->second;
  }
}

// Works with or without a connection. Without one there is nowhere to put a diagnostic, so a
// negative length or an unknown type gives SQL_SUCCESS and leaves the caller's buffers untouched.
SQLRETURN CGetInfo::GetInfoValue(CConnection* connection, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue,
                                 SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue) const {
  if (connection != nullptr) {
    connection->PostPending();
    if (cbInfoValueMax < 0) connection->Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
    // SQL_ODBC_VER is the one type answered on a connection that is not open yet. The others fail
    // with 08003, even those whose answer is a constant.
    if (!connection->IsConnected() && fInfoType != SQL_ODBC_VER)
      connection->Fail(strings::kState08003, strings::kMsgConnectionNotOpen);
  } else if (cbInfoValueMax < 0) {
    return SQL_SUCCESS;
  }
  // Declared at this level because answer may point to it until the value has been copied out.
  Answer fromConnection;
  const Answer* answer = Find(connection, fInfoType, fromConnection);
  if (answer == nullptr) {
    if (connection == nullptr) return SQL_SUCCESS;
    connection->Fail(strings::kStateS1096, strings::kMsgInformationTypeOutOfRange);
  }

  bool truncated = false;
  if (const auto* text = std::get_if<std::string>(answer)) {
    // pcbInfoValue is the full length, so that a caller can size its buffer and ask again.
    auto length = static_cast<std::size_t>(text->size());
    if (rgbInfoValue != nullptr) {
      auto* out = static_cast<char*>(rgbInfoValue);
      // The comparison is strict to leave room for the terminator. "AS/400" has 6 characters: a
      // buffer of 7 takes it whole, while one of 6 receives "AS/40" and the terminator and counts
      // as truncated.
      if (length < static_cast<std::size_t>(cbInfoValueMax)) {
        std::memcpy(out, text->c_str(), length + 1);
      } else {
        truncated = true;
        // With a length of 0 not even the terminator fits. Nothing is written, the subtraction
        // below cannot wrap around, and truncation is still reported.
        if (cbInfoValueMax > 0) {
          std::memcpy(out, text->data(), static_cast<std::size_t>(cbInfoValueMax) - 1);
          out[cbInfoValueMax - 1] = '\0';
        }
      }
    }
    // The length goes into a signed 16-bit integer, so a longer text is reported as 32767 and not
    // as a negative number. It is set even when rgbInfoValue is null, which is not treated as
    // truncation.
    if (pcbInfoValue != nullptr) *pcbInfoValue = static_cast<SQLSMALLINT>(std::min<std::size_t>(length, 0x7FFF));
  } else {
    // A number is written whole whatever the buffer length says; a buffer declared too small
    // for it is reported.
    std::uint16_t shortValue = 0;
    std::uint32_t longValue = 0;
    const void* bytes = nullptr;
    SQLSMALLINT size = 0;
    if (const auto* s = std::get_if<std::uint16_t>(answer)) {
      shortValue = *s;
      bytes = &shortValue;
      size = sizeof shortValue;
    } else {
      longValue = std::get<std::uint32_t>(*answer);
      bytes = &longValue;
      size = sizeof longValue;
    }
    if (rgbInfoValue != nullptr) {
      std::memcpy(rgbInfoValue, bytes, static_cast<std::size_t>(size));
      truncated = cbInfoValueMax < size;
    }
    if (pcbInfoValue != nullptr) *pcbInfoValue = size;
  }
  // Without a connection the return code is the only sign of truncation, as no record can be
  // posted.
  if (connection == nullptr) return truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
  if (truncated) {
    connection->PostError(strings::kStateS1004, 0, strings::kMsgDataTruncated);
    return SQL_SUCCESS_WITH_INFO;
  }
  // Reached only when nothing was truncated. Clearing before the test above would be harmless, but
  // clearing after PostError would erase the warning the application is told to fetch.
  connection->ClearError();
  return SQL_SUCCESS;
}

// A view of the constant table, valid for the whole run of the program. The numbers come in table
// order, which is not sorted.
std::span<const SQLUSMALLINT> ExportedFunctions() { return kExported; }

// The connection is checked before the pointer, so a call that breaks both rules reports the
// sequence error. Both checks come before the first write through pfExists.
void GetFunctions(CConnection& connection, SQLUSMALLINT fFunction, SQLUSMALLINT* pfExists) {
  if (!connection.IsConnected()) connection.Fail(strings::kStateS1010, strings::kMsgFunctionSequenceError);
  if (pfExists == nullptr) connection.Fail(strings::kStateS1009, strings::kMsgInvalidArgumentValue);
  if (fFunction == SQL_API_ALL_FUNCTIONS) {
    // The caller must supply 100 elements for this request. The array is indexed by function
    // number, so every number in kExported has to stay below 100. This case returns early because
    // SQL_API_ALL_FUNCTIONS is 0, which the range check at the end would reject.
    std::fill_n(pfExists, 100, static_cast<SQLUSMALLINT>(SQL_FALSE));
    for (SQLUSMALLINT f : kExported) pfExists[f] = SQL_TRUE;
    return;
  }
  *pfExists = IsExported(fFunction) ? SQL_TRUE : SQL_FALSE;
  // The answer is stored before the number is checked. For 30, which lies in the gap between 23
  // and 40, *pfExists becomes SQL_FALSE and the call then fails with S1095; a valid number that is
  // not exported gives SQL_FALSE without an error.
  if (!IsFunctionNumber(fFunction)) connection.Fail(strings::kStateS1095, strings::kMsgFunctionTypeOutOfRange);
}
