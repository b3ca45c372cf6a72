// Reading a catalog result: the description of its columns, their attributes, the step to the
// next row of each catalog kind, and the value of a column of the current row in the
// application's C type (texts without their trailing blanks, SMALLINT and INTEGER values through
// the engine's C-type conversion).
#include <algorithm>
#include <optional>
#include <string>

#include "common/TransferLibrary.h"
#include "driver/base/StatementKind.h"
#include "driver/base/StringTable.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/ResultAnswers.h"
#include "driver/engine/catalog/CatalogNames.h"
#include "driver/engine/catalog/CatalogRecords.h"
#include "driver/engine/catalog/CatalogRows.h"
#include "driver/engine/catalog/CatalogShapes.h"
#include "driver/engine/catalog/KeyCache.h"
#include "driver/engine/catalog/TypeInfo.h"
#include "driver/engine/values/CValueConversion.h"
#include "driver/engine/values/HostTypes.h"
#include "platform/AsciiText.h"

namespace {

// A fetch that the transfer library fails is tried this many times in all.
constexpr int kFetchAttempts = 100;
// The fields of a level-4 table row (see ListHostTables).
constexpr std::size_t kRowLibraryLength = 10, kRowNameAt = 10, kRowNameLength = 128, kRowTypeAt = 138,
                      kRowTypeLength = 5, kRowRemarksAt = 143, kRemarksLength = 50;

std::string Field(std::string_view text, std::size_t at, std::size_t n) {
  // The check is needed because substr throws for a start past the end; a field that is only cut
  // short is returned as far as it goes.
  if (at >= text.size()) return {};
  return std::string(platform::TrimRight(text.substr(at, n)));
}

// One column's value of the current row into the application's buffer.
class CCatalogValue {
 public:
  CCatalogValue(CStatementView& statement, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN* length)
      : statement_(statement), target_{cType, buffer, bufferLength, length, 0} {}

  // The source is character data whatever C type the application asked for, and the conversion
  // turns it into that type. The copy gives the converter a terminated string after trimming, so a
  // text of blanks only arrives as an empty string, not as NULL.
  SQLRETURN Text(std::string_view text) {
    std::string value(platform::TrimRight(text));
    const SQLLEN length = static_cast<SQLLEN>(value.size());
    return Answer(hostvalues::ConvertCValue(SQL_C_CHAR, value.c_str(), &length, target_));
  }
  // The test comes before the trim: only a text of no characters is NULL, while one made of blanks
  // is an empty string.
  SQLRETURN TextOrNull(std::string_view text) { return text.empty() ? Null() : Text(text); }
  SQLRETURN Null() { return Answer(hostvalues::WriteNull(target_)); }
  // Fixed-size sources pass no length, since the C type already tells the converter their size.
  SQLRETURN Small(std::int16_t value) {
    return Answer(hostvalues::ConvertCValue(SQL_C_SSHORT, &value, nullptr, target_));
  }
  SQLRETURN Integer(std::int32_t value) {
    return Answer(hostvalues::ConvertCValue(SQL_C_SLONG, &value, nullptr, target_));
  }
  template <class T>
  SQLRETURN SmallOrNull(const std::optional<T>& value) {
    // An absent value becomes SQL NULL, which keeps it distinct from a stored 0.
    return value ? Small(static_cast<std::int16_t>(*value)) : Null();
  }
  template <class T>
  SQLRETURN IntegerOrNull(const std::optional<T>& value) {
    return value ? Integer(static_cast<std::int32_t>(*value)) : Null();
  }

 private:
  // Each value and NULL goes through here, so the conversion's outcome is reported on the
  // statement in one way for all catalog kinds.
  SQLRETURN Answer(hostvalues::ConversionResult result) { return AnswerValueStatus(statement_, result.status); }

  CStatementView& statement_;
  hostvalues::CTarget target_;
};

// The row of a listing kept in the result list (1-based); null beyond its end.
const CQualifierOwnerRow* ListedRow(const CStatementData& data, std::int32_t row) {
  // The lower bound is tested before the cast, because a negative row would turn into a huge
  // unsigned number. Row 0, where nothing has been fetched, gives null too.
  if (!data.resultList || row < 1 || static_cast<std::size_t>(row) > data.resultList->size()) return nullptr;
  return &(*data.resultList)[static_cast<std::size_t>(row) - 1];
}

template <class Row>
const Row* RowOf(const std::vector<Row>& rows, std::int32_t row) {
  // Same 1-based rule as ListedRow, for rows kept in a vector: with 3 rows, row 1 is element 0,
  // row 3 is element 2, and rows 0 and 4 give null.
  if (row < 1 || static_cast<std::size_t>(row) > rows.size()) return nullptr;
  return &rows[static_cast<std::size_t>(row) - 1];
}

// Takes over from column 4, as GetCatalogData answers the first three itself. A number past 12
// succeeds and leaves the application's buffer as it was.
SQLRETURN ColumnRowValue(CCatalogValue& value, const catalog::CColumnRow& row, int column) {
  switch (column) {
    case 4: return value.Text(row.name);
    case 5: return value.Small(row.dataType);
    case 6: return value.Text(row.typeName);
    case 7: return value.IntegerOrNull(row.precision);
    case 8: return value.IntegerOrNull(row.length);
    case 9: return value.SmallOrNull(row.scale);
    case 10: return value.SmallOrNull(row.radix);
    case 11: return value.Small(row.nullable);
    case 12: return value.TextOrNull(row.remarks);
    default: return SQL_SUCCESS;
  }
}

}  // namespace

SQLRETURN CHostEngine::DescribeCatalogCol(CStatementView& statement, SQLUSMALLINT icol, SQLCHAR* szColName,
                                          SQLSMALLINT cbColNameMax, SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType,
                                          SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  const std::int16_t kind = statement.Kind();
  const auto columns = catalog::ColumnsOfKind(kind);
  // A number past the last column is treated like column 0: it gets an empty name and no error.
  // The precision is not written on this path, and the nullability only for the table lists.
  if (icol == 0 || icol > columns.size()) {
    // Column 0 has only what every column of the kind shares.
    const bool tables = kind >= kKindTablesQualifiers && kind <= kKindTablesTypes;
    if (tables || kind == kKindTablePrivileges || kind == kKindColumnPrivileges) {
      if (pfSqlType) *pfSqlType = SQL_VARCHAR;
      if (pibScale) *pibScale = 0;
      if (tables && pfNullable) *pfNullable = SQL_NO_NULLS;
    }
    return CopyOutName(statement, "", szColName, cbColNameMax, pcbColName);
  }
  // Column numbers start at 1 and the table at 0; the check above has ruled out 0, which would
  // wrap around here.
  const catalog::CatalogColumn& column = columns[icol - 1];
  if (pfSqlType) *pfSqlType = column.sqlType;
  if (pcbColDef) *pcbColDef = column.precision;
  if (pibScale) *pibScale = 0;
  if (pfNullable) *pfNullable = column.nullable;
  return CopyOutName(statement, strings::Load(column.nameId), szColName, cbColNameMax, pcbColName);
}

SQLRETURN CHostEngine::CatalogColAttributes(CStatementView& statement, SQLUSMALLINT icol, SQLUSMALLINT fDescType,
                                            SQLPOINTER rgbDesc, SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc,
                                            SQLLEN* pfDesc) {
  const auto columns = catalog::ColumnsOfKind(statement.Kind());
  // Answered before the column number is checked, because the count belongs to the whole result
  // and has to work with column 0 as well.
  if (fDescType == SQL_COLUMN_COUNT) {
    if (pfDesc) *pfDesc = static_cast<SQLLEN>(columns.size());
    return SQL_SUCCESS;
  }
  // An unknown column succeeds with none of the outputs written, unlike in DescribeCatalogCol,
  // which still answers an empty name.
  if (icol == 0 || icol > columns.size()) return SQL_SUCCESS;
  const catalog::CatalogColumn& column = columns[icol - 1];
  switch (fDescType) {
    case SQL_COLUMN_NAME: return CopyOutName(statement, strings::Load(column.nameId), rgbDesc, cbDescMax, pcbDesc);
    case SQL_COLUMN_TYPE_NAME:
      return CopyOutName(statement, hostvalues::GetSqlTypeName(column.sqlType), rgbDesc, cbDescMax, pcbDesc);
    case SQL_COLUMN_TABLE_NAME:
    case SQL_COLUMN_QUALIFIER_NAME: {
      std::string library, file;
      // The names come from the statement's resolved library and file, not from the column's table
      // entry, so they are the same for every column of the result.
      ResolveCatalogNames(statement, library, file);
      return CopyOutName(statement, fDescType == SQL_COLUMN_TABLE_NAME ? file : library, rgbDesc, cbDescMax, pcbDesc);
    }
    case SQL_COLUMN_OWNER_NAME:
    case SQL_COLUMN_LABEL: return CopyOutName(statement, "", rgbDesc, cbDescMax, pcbDesc);
    // What is not a text attribute is looked up as a number; the text cases above return by
    // themselves and leave pfDesc alone.
    default: WriteNumericAttribute(catalog::CatalogColumnAttribute(column, fDescType), fDescType, pcbDesc, pfDesc);
  }
  return SQL_SUCCESS;
}

// Moves to the next row and leaves its number in the statement's current row, which GetCatalogData
// uses to find the values. What the fetched-rows counter means depends on the kind: rows given for
// the lists, fields read for the two column kinds, and the next row code for type information.
SQLRETURN CHostEngine::FetchCatalogRow(CStatementView& statement) {
  CStatementData* data = statement.Data();
  const std::int16_t kind = statement.Kind();
  auto noData = [&] {
    // Type information is left out because its counter holds row codes, which are negative while
    // the full list is walked: a -1 stored here would be read as one more row to give.
    if (kind != kKindGetTypeInfo) statement.SetFetchedRows(-1);
    statement.ClearError();
    return SQL_NO_DATA_FOUND;
  };
  if (data == nullptr) return noData();
  CCatalogRows& rows = CatalogRowsOf(*data);
  const std::int32_t counter = statement.FetchedRows();
  // The next row of a list: counter and current row move on while the list has it.
  auto nextOf = [&](std::size_t size) {
    // The counter is the number of rows already given. With 2 rows in the list, a counter of 1
    // gives row 2, and a counter of 2 asks for a third and ends the result.
    if (static_cast<std::size_t>(counter) + 1 > size) return noData();
    statement.SetFetchedRows(counter + 1);
    statement.SetCurrentRow(counter + 1);
    return SQL_SUCCESS;
  };
  // The next field record of the open request that the column pattern lets through.
  auto nextField = [&]() -> bool {
    // Cleared before anything is fetched, so that at the end of the records, or when the fetch
    // throws, CatalogCurrentRecord does not hand out the previous field.
    rows.currentColumn.reset();
    rows.currentRecord = {};
    if (data->transferRequest == -1) return false;
    for (;;) {
      char* bytes = nullptr;
      std::uint16_t* lengths = nullptr;
      std::uint16_t rc = 0;
      // Only codes other than success and end of records are tried again. If the last attempt
      // fails too, its code is raised below as the error.
      for (int attempt = 0; attempt < kFetchAttempts; ++attempt) {
        rc = libraries_.KtfFetch(data->transferRequest, xferlib::kFetchRecord, &bytes, &lengths);
        if (rc == 0 || rc == xferlib::kNoMoreRecords) break;
      }
      if (rc == xferlib::kNoMoreRecords) return false;
      if (rc != 0) ThrowCatalogTransferError(statement, rc);
      // A success without data is no row; the loop goes on to the next fetch with a new set of
      // attempts.
      if (bytes == nullptr || lengths == nullptr) continue;
      const std::int32_t handle = data->transferRequest;
      const hostvalues::TextTranslator toAnsi = [this, handle](char* d, const char* s, std::size_t n) {
        libraries_.KtfEbcdicToAnsi(handle, d, s, static_cast<std::uint16_t>(n));
      };
      // Built from the first record and kept with the rows, because SetCatalogCurrentRecord has to
      // translate records without going through the request's handle. FinishCatalogWork drops it
      // with the other rows, so the next request builds its own.
      if (!rows.recordToAnsi) {
        platform::ByteTable table;
        char host[256], ansi[256];
        // Each byte as it is, where the library writes nothing.
        for (int b = 0; b < 256; ++b) host[b] = ansi[b] = static_cast<char>(b);
        // One call translates all 256 byte values, so position b of the answer is the ANSI
        // character for host byte b.
        toAnsi(ansi, host, sizeof host);
        for (int b = 0; b < 256; ++b) table[b] = static_cast<std::uint8_t>(ansi[b]);
        rows.recordToAnsi = table;
      }
      const catalog::RecordBytes record(reinterpret_cast<const std::uint8_t*>(bytes), lengths[xferlib::kRecordLength]);
      auto row =
          rows.sqlForm ? catalog::ReadSqlFormRecord(record, toAnsi) : catalog::ReadFieldFormRecord(record, toAnsi);
      // Records too short for their fields and names outside the column pattern are passed over
      // here, so they are not counted as rows.
      if (!row || !catalog::MatchesPattern(row->name, rows.columnPattern)) continue;
      rows.currentColumn = std::move(row);
      // Refers to the library's bytes rather than to a copy.
      rows.currentRecord = {reinterpret_cast<std::uint8_t*>(bytes), lengths[xferlib::kRecordLength]};
      return true;
    }
  };
  switch (kind) {
    case kKindTablesQualifiers:
    case kKindTablesOwners:
    case kKindTablesTables:
    // A missing result list counts as an empty one.
    case kKindTablesTypes: return nextOf(data->resultList ? data->resultList->size() : 0);
    case kKindColumns:
      if (!nextField()) return noData();
      statement.SetFetchedRows(counter + 1);
      statement.SetCurrentRow(counter + 1);
      return SQL_SUCCESS;
    case kKindTablePrivileges: return nextOf(rows.privileges.size());
    case kKindColumnPrivileges: {
      // The result pairs every matching field with every privilege row: the current row walks the
      // privileges, and the next field is read when they run out. With 2 privileges the current
      // rows go 1, 2 for the first field and 1, 2 for the second. Without privileges there are no
      // rows, and no field is read.
      const auto privileges = static_cast<std::int32_t>(rows.privileges.size());
      if (privileges == 0) return noData();
      // Before the first fetch the current row is 0; taking it as the last privilege gives a
      // number past the end, 3 for 2 privileges, which forces the first field to be read.
      const std::int32_t current = (statement.CurrentRow() == 0 ? privileges : statement.CurrentRow()) + 1;
      if (current <= privileges && rows.currentColumn) {
        statement.SetCurrentRow(current);
        return SQL_SUCCESS;
      }
      if (!nextField()) return noData();
      // Counts fields, not rows: the counter stays as it is while the privileges of one field are
      // walked.
      statement.SetFetchedRows(counter + 1);
      statement.SetCurrentRow(1);
      return SQL_SUCCESS;
    }
    case kKindSpecialColumns: return nextOf(rows.specialColumns.size());
    case kKindPrimaryKeys: {
      std::size_t keyColumns = 0;
      // Only looks in the cache and asks the host for nothing. A missing cache, file or primary
      // index means no key columns, and the result ends at once.
      if (catalog::CKeyCache* cache = KeyCacheOf(statement)) {
        auto found = cache->files.find(catalog::FileKey(rows.resolved.library, rows.resolved.file));
        if (found != cache->files.end())
          if (const catalog::CIndexInfo* index = found->second.PrimaryIndex()) keyColumns = index->keyColumns.size();
      }
      return nextOf(keyColumns);
    }
    case kKindGetTypeInfo: {
      // Zero marks the end here, stored when the last row was given.
      if (counter == 0) return noData();
      if (counter < 0) {
        const SQLULEN maxRows = statement.MaxRows();
        // A counter of -29 counts as no rows given yet. With a limit of 3, the codes -29, -28 and
        // -27 are answered; at -26 the sum is 3 and the result ends.
        if (maxRows != 0 && static_cast<SQLULEN>(counter + 29) >= maxRows) return noData();
        statement.SetCurrentRow(counter);
        // Code -11 is the last of the walk, so the counter jumps to the end mark instead of going
        // on to -10.
        statement.SetFetchedRows(counter == -11 ? 0 : counter + 1);
      } else {
        // A positive counter names a single row: it is given once, and the zero stored next ends
        // the result at the following fetch.
        statement.SetCurrentRow(counter);
        statement.SetFetchedRows(0);
      }
      return SQL_SUCCESS;
    }
    default: return noData();
  }
}

CRecordRef CHostEngine::CatalogCurrentRecord(const CStatementView& statement) const {
  const CStatementData* data = statement.Data();
  // The record is handed out only while a field read from it is current; otherwise the caller gets
  // an empty reference.
  if (data == nullptr || !data->catalogRows || !data->catalogRows->currentColumn) return {};
  return data->catalogRows->currentRecord;
}

// A field record made current again (a cached copy, or the fetched one handed back) is read as
// it was when it arrived, with the translation of its request.
void CHostEngine::SetCatalogCurrentRecord(CStatementView& statement, CRecordRef record) {
  CStatementData* data = statement.Data();
  if (data == nullptr) return;
  CCatalogRows& rows = CatalogRowsOf(*data);
  rows.currentColumn.reset();
  rows.currentRecord = {};
  // Without the translation table no field record has been read for these rows, so there is no way
  // to read this one, and no field stays current.
  if (record.bytes == nullptr || !rows.recordToAnsi) return;
  const hostvalues::TextTranslator toAnsi = hostvalues::TableTranslator(*rows.recordToAnsi);
  const catalog::RecordBytes bytes(record.bytes, record.length);
  // The form must be the one the request used, since the two lay out their fields differently. The
  // column pattern is not applied again.
  rows.currentColumn = rows.sqlForm ? catalog::ReadSqlFormRecord(bytes, toAnsi) : catalog::ReadFieldFormRecord(bytes, toAnsi);
  // Set only when the record could be read, so that record and field are either both current or
  // both empty.
  if (rows.currentColumn) rows.currentRecord = record;
}

// Each kind finds its row from the current row that FetchCatalogRow set. When there is no such
// row, the call succeeds and the application's buffer and length stay untouched.
SQLRETURN CHostEngine::GetCatalogData(CStatementView& statement, SQLUSMALLINT icol, SQLSMALLINT fCType,
                                      SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) {
  CStatementData* data = statement.Data();
  if (data == nullptr) return SQL_SUCCESS;
  CCatalogRows& rows = CatalogRowsOf(*data);
  CCatalogValue value(statement, fCType, rgbValue, cbValueMax, pcbValue);
  const std::int32_t current = statement.CurrentRow();
  const int c = icol;
  switch (statement.Kind()) {
    case kKindTablesQualifiers:
    case kKindTablesOwners: {
      const CQualifierOwnerRow* row = ListedRow(*data, current);
      if (row == nullptr) return SQL_SUCCESS;
      // Columns 1 and 2 both give the listed name; the remaining columns are empty strings, not
      // NULL.
      return value.Text(c <= 2 ? std::string_view(row->first) : std::string_view());
    }
    case kKindTablesTables: {
      const CQualifierOwnerRow* row = ListedRow(*data, current);
      if (row == nullptr) return SQL_SUCCESS;
      const std::string& text = row->second;
      if (rows.sqlForm) {
        switch (c) {
          case 1:
          // The library serves as qualifier and as owner, here and in the older record form below.
          case 2: return value.Text(Field(text, 0, kRowLibraryLength));
          case 3: return value.Text(Field(text, kRowNameAt, kRowNameLength));
          case 4: return value.Text(Field(text, kRowTypeAt, kRowTypeLength));
          default: return value.Text(Field(text, kRowRemarksAt, kRemarksLength));
        }
      }
      // The older form has no fixed place for the file name, so the name field is parsed for each
      // column asked for; without a separator, library and file are empty.
      const std::optional<catalog::TableRecordNames> names = catalog::ReadTableRecordNames(text);
      switch (c) {
        case 1:
        case 2: return value.Text(names ? names->library : std::string());
        case 3: return value.Text(names ? names->table : std::string());
        case 4: return value.Text("TABLE");
        default: {
          // The remarks start later when the name field carries a parenthesis. In
          // "SALES/ORDERS(ORDERS)" it stands at offset 12, within the first 23 characters, so they
          // are read from 33; without one, from 25. A record that ends before that gives an empty
          // text.
          const bool parenthesis = text.substr(0, 23).find('(') != std::string::npos;
          return value.Text(Field(text, parenthesis ? 33 : 25, kRemarksLength));
        }
      }
    }
    case kKindTablesTypes: return value.Text(c == 4 ? "TABLE" : "");
    case kKindColumns: {
      if (!rows.currentColumn) return SQL_SUCCESS;
      switch (c) {
        // Qualifier and owner repeat the application's own arguments, and are NULL where those
        // were left empty; the file is the resolved one.
        case 1: return value.TextOrNull(data->catalogQualifier);
        case 2: return value.TextOrNull(data->catalogOwner);
        case 3: return value.Text(rows.resolved.file);
        default: return ColumnRowValue(value, *rows.currentColumn, c);
      }
    }
    case kKindTablePrivileges:
    case kKindColumnPrivileges: {
      const catalog::CTablePrivilegeRow* row = RowOf(rows.privileges, current);
      if (row == nullptr) return SQL_SUCCESS;
      int field = c;
      if (statement.Kind() == kKindColumnPrivileges) {
        if (c == 4) return rows.currentColumn ? value.Text(rows.currentColumn->name) : SQL_SUCCESS;
        // Column privileges have the column name as an extra fourth column, so the later numbers
        // move down by one to share the switch below: column 5 becomes field 4, the NULL one, and
        // column 8 becomes field 7, the grantable flag.
        if (c > 4) --field;
      }
      switch (field) {
        case 1: return value.Text(row->library);
        case 2: return value.TextOrNull(data->catalogOwner);
        case 3: return value.Text(row->tableName);
        case 4: return value.Null();
        case 5: return value.Text(row->grantee);
        case 6: return value.Text(row->privilege);
        default: return value.Text(row->grantable);
      }
    }
    case kKindSpecialColumns: {
      const catalog::CSpecialColumnRow* row = RowOf(rows.specialColumns, current);
      if (row == nullptr) return SQL_SUCCESS;
      switch (c) {
        case 1: return value.Small(SQL_SCOPE_CURROW);
        case 2: return value.Text(row->columnName);
        case 3: return value.Small(row->dataType);
        case 4: return value.Text(row->typeName);
        case 5: return value.Integer(row->precision);
        case 6: return value.Integer(row->length);
        case 7: return value.Small(row->scale);
        default: return value.Small(SQL_PC_NOT_PSEUDO);
      }
    }
    case kKindPrimaryKeys: {
      catalog::CKeyCache* cache = KeyCacheOf(statement);
      if (cache == nullptr) return SQL_SUCCESS;
      auto found = cache->files.find(catalog::FileKey(rows.resolved.library, rows.resolved.file));
      const catalog::CIndexInfo* index = found == cache->files.end() ? nullptr : found->second.PrimaryIndex();
      // The index is looked up again for each value instead of being kept from the fetch, so the
      // row is checked against the key columns the cache holds now.
      if (index == nullptr || current < 1 || static_cast<std::size_t>(current) > index->keyColumns.size())
        return SQL_SUCCESS;
      const catalog::CKeyColumnName& key = index->keyColumns[static_cast<std::size_t>(current) - 1];
      switch (c) {
        case 1: return value.TextOrNull(data->catalogQualifier);
        case 2: return value.TextOrNull(data->catalogOwner);
        case 3: return value.Text(rows.resolved.file);
        case 4: return value.Text(key.fieldName);
        // Key columns are listed in key order, so the row number is also the sequence number in
        // the key.
        case 5: return value.Small(static_cast<std::int16_t>(current));
        default: return value.Null();
      }
    }
    case kKindGetTypeInfo: {
      // The current row is a row code here, not a position in a list, and is turned into its type
      // first.
      const catalog::TypeInfoRow* row = catalog::TypeInfoOf(catalog::TypeOfRowCode(current));
      if (row == nullptr) return SQL_SUCCESS;
      switch (c) {
        case 1:
        case 13: return value.Text(row->typeName);
        case 2: return value.Small(row->dataType);
        case 3: return value.Integer(row->precision);
        case 4:
        // One stored literal serves as both prefix and suffix; a type without one answers NULL for
        // both.
        case 5: return row->literal ? value.Text(row->literal) : value.Null();
        case 6: return row->createParams ? value.Text(row->createParams) : value.Null();
        case 7: return value.Small(SQL_NULLABLE_UNKNOWN);
        case 8: return value.Small(0);
        case 9: return value.Small(row->searchable);
        // The attribute is NULL for types that have none, as are the two scales below.
        case 10: return value.SmallOrNull(row->unsignedAttribute);
        case 11:
        case 12: return value.Small(0);
        case 14: return value.SmallOrNull(row->minimumScale);
        default: return value.SmallOrNull(row->maximumScale);
      }
    }
    default: return SQL_SUCCESS;
  }
}
