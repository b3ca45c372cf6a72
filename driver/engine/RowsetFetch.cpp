// The scrollable cursor over results that the host delivers only forward. The rows of the
// current rowset are kept in the statement's row cache, copied at their own length as the fetch
// delivered them; moving inside or past the rows kept reads on from the host, moving before them
// executes the statement again and reads forward from its first row. A query keeps at most the
// rows of one rowset (the larger of the current and the previous rowset size); a catalog result
// cannot be asked for again, so it keeps every row read until it is closed.
//
// The rowset asked for follows ODBC's rules for a static cursor: a rowset that overlaps the start
// of the result is the first one, one that starts after its last row leaves the cursor after the
// end, one that ends before its first row leaves it before the start.
#include <algorithm>
#include <cstring>
#include <limits>

#include "driver/base/ODBCException.h"
#include "driver/base/StatementKind.h"
#include "driver/base/StringTable.h"
#include "driver/engine/HostEngine.h"

namespace {

constexpr std::int16_t kBeforeFirst = -1;
constexpr std::int16_t kAtFirstRowset = -2;
constexpr std::int16_t kAtLaterRowset = -3;
constexpr std::int16_t kAfterLast = -4;
constexpr std::int32_t kNoRow = -1;
// A row number beyond every result: reading towards it reads to the end.
constexpr std::int64_t kPastEveryRow = std::numeric_limits<std::int32_t>::max();

// SQL_ROWSET_SIZE, at least 1 and at most the largest row number.
SQLULEN RowsetSizeOf(const CStatementView& statement) {
  return std::clamp<SQLULEN>(statement.RowsetSize(), 1, static_cast<SQLULEN>(kPastEveryRow));
}

bool IsCatalogResult(std::int16_t kind) { return kind >= kKindTablesQualifiers && kind <= kKindGetTypeInfo; }

// The statement's path is DRDA and its row a DRDA row.
bool HoldsDrdaRows(const CStatementView& statement) {
  const CStatementData* data = statement.Data();
  AccessPath path = AccessPath::Automatic;
  std::int32_t bufferLength = 0;
  return data != nullptr && statement.Kind() == kKindQuery && data->GetAccessPath(path, bufferLength) &&
         path == AccessPath::Drda;
}

// The bytes from one row's value to the next in a column-wise array: a fixed-size C type's
// own size (whatever buffer length came with it), else the buffer length.
SQLULEN ElementSize(SQLSMALLINT cType, SQLLEN bufferLength) {
  switch (cType) {
    case SQL_C_SLONG:
    case SQL_C_ULONG: return sizeof(SQLINTEGER);
    case SQL_C_SSHORT:
    case SQL_C_USHORT: return sizeof(SQLSMALLINT);
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT: return 1;
    default: break;
  }
  const SQLLEN fixed = CParamBinding::FixedSize(cType);
  return static_cast<SQLULEN>(fixed > 0 ? fixed : std::max<SQLLEN>(bufferLength, 0));
}

std::int32_t ClampRow(std::int64_t row) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(row, 0, kPastEveryRow));
}

// A fetch that leaves the cursor before the start or after the end: no rows, every status
// SQL_ROW_NOROW, SQL_NO_DATA_FOUND.
SQLRETURN NoRowset(CStatementView& statement, std::int16_t marker, SQLULEN rowset, SQLULEN* pcrow,
                   SQLUSMALLINT* rgfRowStatus) {
  statement.SetRowset(kNoRow, kNoRow);
  statement.SetScrollPosition(marker);
  if (pcrow) *pcrow = 0;
  if (rgfRowStatus) std::fill_n(rgfRowStatus, rowset, static_cast<SQLUSMALLINT>(SQL_ROW_NOROW));
  return SQL_NO_DATA_FOUND;
}

// Puts the fetch's own row back when a cached row was made current, also when a column fails.
class CCachedRowScope {
 public:
  CCachedRowScope(CHostEngine& engine, CStatementView& statement) : engine_(engine), statement_(statement) {}
  ~CCachedRowScope() {
    try {
      engine_.RestoreRowBuffer(statement_);
    } catch (...) {
      // Restoring touches nothing outside the statement's data.
    }
  }
  CCachedRowScope(const CCachedRowScope&) = delete;
  CCachedRowScope& operator=(const CCachedRowScope&) = delete;

 private:
  CHostEngine& engine_;
  CStatementView& statement_;
};

}  // namespace

// ---- Position ----------------------------------------------------------------------------------

namespace {

// Whether the result stands where the last scrolling call left it.
bool IsWhereLeft(const CStatementView& statement, const CRowCache& cache) {
  return cache.inUse && statement.FetchedRows() == cache.leftFetchedRows &&
         statement.CurrentRow() == cache.leftCurrentRow;
}

void NoteWhereLeft(const CStatementView& statement, CRowCache& cache) {
  cache.inUse = true;
  cache.leftFetchedRows = statement.FetchedRows();
  cache.leftCurrentRow = statement.CurrentRow();
}

}  // namespace

void CHostEngine::ReleaseRowsetRow(CStatementView& statement) {
  CStatementData* data = statement.Data();
  if (data == nullptr || !data->rowCache.savedRow.saved) return;
  CRowCache& cache = data->rowCache;
  if (IsWhereLeft(statement, cache)) {
    RestoreRowBuffer(statement);
    return;
  }
  // A fetch since made its own row current; only a row of the cache may still be in place.
  if (data->drdaRow != nullptr && data->drdaRow == cache.savedRow.loadedDrdaRow) {
    data->drdaRow = nullptr;
    data->drdaColumnEnds = nullptr;
  }
  if (!cache.workingRecord.empty() && CurrentRecord(statement).bytes == cache.workingRecord.data())
    SetCurrentRecord(statement, {});
  cache.savedRow = {};
}

void CHostEngine::ResetScrolling(CStatementView& statement) {
  ReleaseRowsetRow(statement);
  if (CStatementData* data = statement.Data()) {
    data->rowCache.Forget();
    data->rowCache.inUse = false;
  }
  statement.SetRowset(kNoRow, kNoRow);
  statement.SetScrollPosition(kBeforeFirst);
}

namespace {

// The rowset a fetch type asks for: its first row (0-based, possibly before the result), or the
// cursor's place before the start or after the end.
struct CRowsetRequest {
  enum Kind { kRowset, kBeforeStart, kAfterEnd, kLast, kFromEnd, kNotCapable } kind = kRowset;
  std::int64_t first = 0;  // kRowset: the first row; kFromEnd: the offset from the result's end
  bool refresh = false;
};

CRowsetRequest RequestOf(SQLUSMALLINT fetchType, SQLLEN irow, std::int16_t marker, std::int32_t start, SQLULEN rowset) {
  const bool before = marker == kBeforeFirst;
  const bool after = marker == kAfterLast;
  const auto size = static_cast<std::int64_t>(rowset);
  // Beyond every row either way; the sums below stay far from overflowing.
  const std::int64_t offset = std::clamp<std::int64_t>(irow, -4 * kPastEveryRow, 4 * kPastEveryRow);
  switch (fetchType) {
    case SQL_FETCH_NEXT:
      if (before) return {CRowsetRequest::kRowset, 0};
      if (after) return {CRowsetRequest::kAfterEnd};
      return {CRowsetRequest::kRowset, start + size};
    case SQL_FETCH_FIRST: return {CRowsetRequest::kRowset, 0};
    case SQL_FETCH_LAST: return {CRowsetRequest::kLast};
    case SQL_FETCH_PRIOR:
      if (before) return {CRowsetRequest::kBeforeStart};
      if (after) return {CRowsetRequest::kLast};
      return {CRowsetRequest::kRowset, start - size};
    case SQL_FETCH_ABSOLUTE:
      if (offset == 0) return {CRowsetRequest::kBeforeStart};
      if (offset > 0) return {CRowsetRequest::kRowset, offset - 1};
      return {CRowsetRequest::kFromEnd, offset};
    case SQL_FETCH_RELATIVE:
      if (before)
        return offset > 0 ? CRowsetRequest{CRowsetRequest::kRowset, offset - 1}
                          : CRowsetRequest{CRowsetRequest::kBeforeStart};
      if (after)
        return offset < 0 ? CRowsetRequest{CRowsetRequest::kFromEnd, offset}
                          : CRowsetRequest{CRowsetRequest::kAfterEnd};
      return {CRowsetRequest::kRowset, start + offset, offset == 0};
    default: return {CRowsetRequest::kNotCapable};
  }
}

}  // namespace

// ---- SQLExtendedFetch --------------------------------------------------------------------------

SQLRETURN CHostEngine::ExtendedFetch(CStatementView& statement, SQLUSMALLINT fFetchType, SQLLEN irow, SQLULEN* pcrow,
                                     SQLUSMALLINT* rgfRowStatus) {
  CStatementData* data = statement.Data();
  if (data == nullptr) ThrowHostLibraryUnavailable(statement);
  CRowCache& cache = data->rowCache;
  // A result that moved since the last call (executed again, replaced by a catalog call, read by
  // SQLFetch) is a new one: its cursor stands before its first row, and a query that SQLFetch
  // read on is executed again when rows are needed.
  const bool moved = cache.inUse && !IsWhereLeft(statement, cache);
  ReleaseRowsetRow(statement);
  if (moved) {
    ResetScrolling(statement);
    cache.readAgain = !IsCatalogResult(statement.Kind()) && statement.FetchedRows() != 0;
  }
  const SQLULEN rowset = RowsetSizeOf(statement);
  CRowsetRequest request = RequestOf(fFetchType, irow, statement.ScrollPosition(), statement.RowsetFirstRow(), rowset);
  if (request.kind == CRowsetRequest::kNotCapable) statement.Fail(strings::kStateS1C00, strings::kMsgDriverNotCapable);

  SQLRETURN rc = SQL_SUCCESS;
  switch (request.kind) {
    case CRowsetRequest::kBeforeStart: rc = NoRowset(statement, kBeforeFirst, rowset, pcrow, rgfRowStatus); break;
    case CRowsetRequest::kAfterEnd: rc = NoRowset(statement, kAfterLast, rowset, pcrow, rgfRowStatus); break;
    case CRowsetRequest::kLast:
    case CRowsetRequest::kFromEnd: {
      // Both need the number of rows: the result is read to its end first.
      SQLRETURN read = FillRowset(statement, kPastEveryRow, nullptr, false, nullptr);
      const std::int64_t rows = cache.hostRows;
      const std::int64_t first = request.kind == CRowsetRequest::kLast
                                     ? std::max<std::int64_t>(rows - static_cast<std::int64_t>(rowset), 0)
                                     : rows + request.first;
      rc = FillRowset(statement, first, pcrow, false, rgfRowStatus);
      if (rc == SQL_SUCCESS && read == SQL_SUCCESS_WITH_INFO) rc = SQL_SUCCESS_WITH_INFO;
      break;
    }
    case CRowsetRequest::kRowset:
      rc = FillRowset(statement, request.first, pcrow, request.refresh, rgfRowStatus);
      break;
    case CRowsetRequest::kNotCapable: break;
  }
  NoteWhereLeft(statement, cache);
  if (rc == SQL_NO_DATA_FOUND) {
    statement.ClearError();
    return SQL_NO_DATA_FOUND;
  }

  // The bound columns, row by row; a truncated column is posted and the rowset goes on.
  bool warned = rc == SQL_SUCCESS_WITH_INFO;
  for (SQLULEN i = 0; i < rowset; ++i) {
    if (!LoadCachedRow(statement, i)) break;
    CCachedRowScope restore(*this, statement);
    for (std::size_t c = 1; c <= statement.ColumnBindingSlots(); ++c) {
      const CColumnBinding* binding = statement.ColumnBinding(static_cast<SQLUSMALLINT>(c));
      if (binding == nullptr) continue;
      try {
        const SQLRETURN column = GetRowsetData(statement, i, static_cast<SQLUSMALLINT>(c), binding->CType(),
                                               binding->Value(), binding->BufferLength(), binding->LengthIndicator());
        warned = warned || column == SQL_SUCCESS_WITH_INFO;
      } catch (const CODBCException& e) {
        if (e.GetRetCode() != SQL_SUCCESS_WITH_INFO) throw;
        warned = true;
      }
    }
  }
  // SQLGetData reads the rowset's first row, where the cursor is positioned.
  LoadCachedRow(statement, 0);
  NoteWhereLeft(statement, cache);
  if (warned) return SQL_SUCCESS_WITH_INFO;
  statement.ClearError();
  return SQL_SUCCESS;
}

SQLRETURN CHostEngine::FillRowset(CStatementView& statement, std::int64_t first, SQLULEN* pcrow, bool refresh,
                                  SQLUSMALLINT* rgfRowStatus) {
  CStatementData* data = statement.Data();
  if (data == nullptr) ThrowHostLibraryUnavailable(statement);
  CRowCache& cache = data->rowCache;
  const SQLULEN rowset = RowsetSizeOf(statement);
  const auto size = static_cast<std::int64_t>(rowset);
  const bool readToEnd = first >= kPastEveryRow;
  auto afterEnd = [&] { return NoRowset(statement, kAfterLast, rowset, pcrow, rgfRowStatus); };
  if (!readToEnd) {
    if (first + size <= 0) return NoRowset(statement, kBeforeFirst, rowset, pcrow, rgfRowStatus);
    first = std::max<std::int64_t>(first, 0);
    if (cache.endSeen && first >= cache.hostRows && !refresh) return afterEnd();
  }
  const std::int32_t from = ClampRow(first);
  const std::int32_t until = ClampRow(first + size);

  // A catalog result cannot be read again: it keeps its rows, and a refresh reads them from the
  // cache. A query executes again for a refresh and for rows before those kept.
  const bool keepsEveryRow = IsCatalogResult(statement.Kind());
  const bool passed = from < cache.hostRows && (cache.Lowest() == kNoRow || cache.Lowest() > from);
  if (!keepsEveryRow && (cache.readAgain || (!readToEnd && (refresh || passed)))) {
    CloseCursor(statement);
    // The text of the last execution is gone once it was sent; the transfer path sends it again.
    if (statement.TranslatedText().empty()) statement.ReplayTranslation();
    Execute(statement);
    statement.SetFetchedRows(0);
    statement.SetCurrentRow(0);
    cache.Forget();
  }

  // Forward to the rowset's end (or the result's), keeping the rows from the rowset's first on
  // and, before it, the last rows of one rowset (what LAST or PRIOR from the end ask for next).
  SQLRETURN rc = SQL_SUCCESS;
  while (!cache.endSeen && cache.hostRows < until) {
    SQLRETURN fetched = SQL_SUCCESS;
    try {
      fetched = Fetch(statement);
    } catch (const CODBCException& e) {
      if (e.GetRetCode() != SQL_NO_DATA_FOUND) throw;
      fetched = SQL_NO_DATA_FOUND;
    }
    if (fetched == SQL_NO_DATA_FOUND) {
      cache.endSeen = true;
      break;
    }
    if (fetched == SQL_SUCCESS_WITH_INFO) rc = SQL_SUCCESS_WITH_INFO;
    const std::int32_t row = cache.hostRows++;
    const auto keepFrom = static_cast<std::int32_t>(std::min<std::int64_t>(from, cache.hostRows - size));
    if (keepsEveryRow || row >= keepFrom) StoreCurrentRow(statement, row);
    if (!keepsEveryRow) cache.DropBelow(keepFrom);
  }
  if (readToEnd) return rc;
  if (cache.endSeen && from >= cache.hostRows) return afterEnd();
  if (!keepsEveryRow) cache.DropBelow(from);

  const SQLULEN rows = static_cast<SQLULEN>(std::min<std::int64_t>(size, cache.hostRows - from));
  statement.SetRowset(from, from);
  statement.SetScrollPosition(from == 0 ? kAtFirstRowset : kAtLaterRowset);
  if (pcrow) *pcrow = rows;
  if (rgfRowStatus)
    for (SQLULEN i = 0; i < rowset; ++i) {
      const CRowBuffer* row = i < rows ? cache.Find(from + static_cast<std::int32_t>(i)) : nullptr;
      rgfRowStatus[i] = row ? row->Status() : static_cast<SQLUSMALLINT>(SQL_ROW_NOROW);
    }
  return rc;
}

// ---- The rows of the cache ---------------------------------------------------------------------

void CHostEngine::StoreCurrentRow(CStatementView& statement, std::int32_t row) {
  CStatementData& data = *statement.Data();
  CRowCache& cache = data.rowCache;
  if (HoldsDrdaRows(statement)) {
    // The row's bytes up to its last column's end, with one end per column after its start.
    const std::size_t count = data.columnDescriptions.Count();
    if (data.drdaRow == nullptr || data.drdaColumnEnds == nullptr) {
      cache.Store(row, {}, {}, statement.CurrentRow());
      return;
    }
    const std::span<const std::uint16_t> ends(data.drdaColumnEnds, count + 1);
    cache.Store(row, {data.drdaRow, ends[count]}, ends, statement.CurrentRow());
    return;
  }
  const CRecordRef record = CurrentRecord(statement);
  cache.Store(row, {record.bytes, record.bytes ? record.length : 0}, {}, statement.CurrentRow());
}

bool CHostEngine::LoadCachedRow(CStatementView& statement, SQLULEN rowInRowset) {
  CStatementData* data = statement.Data();
  const std::int32_t first = statement.RowsetFirstRow();
  if (data == nullptr || first < 0 || rowInRowset >= static_cast<SQLULEN>(kPastEveryRow - first)) return false;
  CRowCache& cache = data->rowCache;
  const CRowBuffer* row = cache.Find(first + static_cast<std::int32_t>(rowInRowset));
  if (row == nullptr) return false;
  if (!cache.savedRow.saved) {
    cache.savedRow = {true, data->drdaRow, data->drdaColumnEnds, CurrentRecord(statement), statement.CurrentRow()};
  }
  if (HoldsDrdaRows(statement)) {
    data->drdaRow = row->Data().data();
    data->drdaColumnEnds = row->ColumnEnds().data();
    cache.savedRow.loadedDrdaRow = data->drdaRow;
  } else {
    // The conversions of a record work in place: they get a copy, the cached row stays as read.
    cache.workingRecord.assign(row->Data().begin(), row->Data().end());
    SetCurrentRecord(statement, {cache.workingRecord.data(), cache.workingRecord.size()});
  }
  statement.SetCurrentRow(row->CurrentRow());
  data->ResetReadPositions();
  return true;
}

void CHostEngine::RestoreRowBuffer(CStatementView& statement) {
  CStatementData* data = statement.Data();
  if (data == nullptr || !data->rowCache.savedRow.saved) return;
  CRowCache::SavedRow& saved = data->rowCache.savedRow;
  if (HoldsDrdaRows(statement)) {
    data->drdaRow = saved.drdaRow;
    data->drdaColumnEnds = saved.drdaColumnEnds;
  } else {
    SetCurrentRecord(statement, saved.record);
  }
  statement.SetCurrentRow(saved.currentRow);
  data->ResetReadPositions();
  saved = {};
}

SQLRETURN CHostEngine::GetRowsetData(CStatementView& statement, SQLULEN rowInRowset, SQLUSMALLINT icol,
                                     SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) {
  const CStatementData* data = statement.Data();
  const std::int32_t first = statement.RowsetFirstRow();
  if (data == nullptr || first < 0 || rowInRowset >= static_cast<SQLULEN>(kPastEveryRow - first) ||
      data->rowCache.Find(first + static_cast<std::int32_t>(rowInRowset)) == nullptr)
    return SQL_SUCCESS;
  // Column-wise: one element and one length further per row; row-wise: the size of one bound
  // row further for both.
  const SQLULEN bindType = statement.BindType();
  char* value = static_cast<char*>(rgbValue);
  if (bindType == SQL_BIND_BY_COLUMN) {
    if (value) value += rowInRowset * ElementSize(fCType, cbValueMax);
    if (pcbValue) pcbValue += rowInRowset;
  } else {
    if (value) value += rowInRowset * bindType;
    if (pcbValue) pcbValue = reinterpret_cast<SQLLEN*>(reinterpret_cast<char*>(pcbValue) + rowInRowset * bindType);
  }
  return GetData(statement, icol, fCType, value, cbValueMax, pcbValue);
}

// The row is named by its number in the result; its length element lies one per row further.
SQLRETURN CHostEngine::GetRowData(CStatementView& statement, SQLLEN row, SQLUSMALLINT icol, SQLSMALLINT fCType,
                                  SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue) {
  const std::int32_t first = statement.RowsetFirstRow();
  if (first < 0 || row < first || row - first >= static_cast<SQLLEN>(RowsetSizeOf(statement))) return SQL_SUCCESS;
  const auto i = static_cast<SQLULEN>(row - first);
  ReleaseRowsetRow(statement);
  if (!LoadCachedRow(statement, i)) return SQL_SUCCESS;
  CCachedRowScope restore(*this, statement);
  return GetData(statement, icol, fCType, rgbValue, cbValueMax, pcbValue ? pcbValue + row : nullptr);
}

CRecordRef CHostEngine::CurrentRecord(const CStatementView& statement) const {
  const std::int16_t kind = statement.Kind();
  if (kind == kKindColumns || kind == kKindColumnPrivileges) return CatalogCurrentRecord(statement);
  if (kind == kKindQuery && !HoldsDrdaRows(statement)) return TransferCurrentRecord(statement);
  return {};
}

void CHostEngine::SetCurrentRecord(CStatementView& statement, CRecordRef record) {
  const std::int16_t kind = statement.Kind();
  if (kind == kKindColumns || kind == kKindColumnPrivileges) SetCatalogCurrentRecord(statement, record);
  else if (kind == kKindQuery && !HoldsDrdaRows(statement)) SetTransferCurrentRecord(statement, record);
}

// ---- SQLSetPos ---------------------------------------------------------------------------------

SQLRETURN CHostEngine::SetPos(CStatementView& statement, SQLUSMALLINT irow, SQLUSMALLINT fOption, SQLUSMALLINT) {
  if (fOption != SQL_POSITION && fOption != SQL_REFRESH)
    statement.Fail(strings::kStateS1C00, strings::kMsgDriverNotCapable);
  if (CStatementData* data = statement.Data();
      data != nullptr && data->rowCache.inUse && !IsWhereLeft(statement, data->rowCache))
    ResetScrolling(statement);
  const std::int32_t first = statement.RowsetFirstRow();
  const std::int16_t marker = statement.ScrollPosition();
  const CStatementData* data = statement.Data();
  // Only a row of the current rowset can be positioned on.
  if (data == nullptr || first < 0 || (marker != kAtFirstRowset && marker != kAtLaterRowset))
    statement.Fail(strings::kStateS1109, strings::kMsgInvalidCursorPosition);
  const SQLULEN rowset = RowsetSizeOf(statement);
  std::int32_t rows = 0;
  while (static_cast<SQLULEN>(rows) < rowset && data->rowCache.Find(first + rows) != nullptr) ++rows;
  if (irow > rows) statement.Fail(strings::kStateS1107, strings::kMsgRowValueOutOfRange);
  if (fOption == SQL_POSITION) {
    // A forward-only cursor does not go back to a row at or before the one it stands on.
    const auto standing = static_cast<std::uint16_t>(statement.RowsetLastRow() - first + 1);
    if (irow == 0 || (statement.CursorType() == SQL_CURSOR_FORWARD_ONLY && standing >= irow))
      statement.Fail(strings::kStateS1109, strings::kMsgInvalidCursorPosition);
  } else {
    // The same rowset read again from the host, into the bound columns.
    const SQLRETURN rc = ExtendedFetch(statement, SQL_FETCH_RELATIVE, 0, nullptr, nullptr);
    if (rc == SQL_NO_DATA_FOUND) return SQL_NO_DATA_FOUND;
    if (irow == 0) return rc;
  }
  statement.SetRowset(statement.RowsetFirstRow(), statement.RowsetFirstRow() + irow - 1);
  // The row positioned on is the one SQLGetData reads.
  ReleaseRowsetRow(statement);
  LoadCachedRow(statement, irow - 1u);
  NoteWhereLeft(statement, statement.Data()->rowCache);
  return SQL_SUCCESS;
}
