// The rows a statement's scrollable cursor keeps: each row as the fetch delivered it, copied at
// its own length, keyed by its 0-based number in the result, and how far the host's cursor has
// read since the statement was last executed.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

// One fetched row: its bytes, the DRDA column end offsets (none on the other paths) and the
// statement's current-row number when it was fetched (a catalog row is found by it).
class CRowBuffer {
 public:
  CRowBuffer(std::span<const std::uint8_t> data, std::span<const std::uint16_t> columnEnds, std::int32_t currentRow)
      : data_(data.begin(), data.end()), columnEnds_(columnEnds.begin(), columnEnds.end()), currentRow_(currentRow) {}
  // Holds another row in the memory this one had.
  void Assign(std::span<const std::uint8_t> data, std::span<const std::uint16_t> columnEnds, std::int32_t currentRow) {
    data_.assign(data.begin(), data.end());
    columnEnds_.assign(columnEnds.begin(), columnEnds.end());
    currentRow_ = currentRow;
    status_ = SQL_ROW_SUCCESS;
  }

  std::span<const std::uint8_t> Data() const { return data_; }
  std::span<const std::uint16_t> ColumnEnds() const { return columnEnds_; }
  std::int32_t CurrentRow() const { return currentRow_; }
  std::uint16_t Status() const { return status_; }

 private:
  std::vector<std::uint8_t> data_;
  std::vector<std::uint16_t> columnEnds_;
  std::int32_t currentRow_;
  std::uint16_t status_ = SQL_ROW_SUCCESS;
};

// A record of the transfer path or of a catalog result that the conversions may change in place.
struct CRecordRef {
  std::uint8_t* bytes = nullptr;
  std::size_t length = 0;
};

class CRowCache {
 public:
  // The row with that number, or null.
  const CRowBuffer* Find(std::int32_t row) const;
  // Keeps a copy of a row under its number, in the memory of a row freed before when there is
  // one (a cursor moving forward reuses the same few rows); a row kept there before is replaced.
  void Store(std::int32_t row, std::span<const std::uint8_t> data, std::span<const std::uint16_t> columnEnds,
             std::int32_t currentRow);
  // Frees every row numbered below `row`.
  void DropBelow(std::int32_t row);
  // The lowest row number kept, or -1 when none is.
  std::int32_t Lowest() const { return rows_.empty() ? -1 : rows_.begin()->first; }
  std::size_t Size() const { return rows_.size(); }
  // Frees every row and forgets the host cursor's progress (a new execution).
  void Forget();

  // Rows read from the host since the last execution, and whether its end was met (the result
  // then has hostRows rows).
  std::int32_t hostRows = 0;
  bool endSeen = false;
  // The host's cursor stands at a row the cache does not know: the next rows come from a new
  // execution.
  bool readAgain = false;
  // The statement's fetched-row counter and current row as the last scrolling call left them: a
  // different value means that something else (an execution, a catalog call, SQLFetch) moved the
  // result since, and what the cache holds no longer belongs to it.
  bool inUse = false;
  std::int32_t leftFetchedRows = 0;
  std::int32_t leftCurrentRow = 0;

  // While a cached row is the statement's current row (for one column of the rowset, or after
  // the fetch for SQLGetData): what the fetch had made current, the cached DRDA row put in its
  // place, and the writable copy of a cached record.
  struct SavedRow {
    bool saved = false;
    const std::uint8_t* drdaRow = nullptr;
    const std::uint16_t* drdaColumnEnds = nullptr;
    CRecordRef record;
    std::int32_t currentRow = 0;
    const std::uint8_t* loadedDrdaRow = nullptr;
  } savedRow;
  std::vector<std::uint8_t> workingRecord;

 private:
  using Rows = std::map<std::int32_t, CRowBuffer>;
  // Frees a row into the spares, or for good when there are enough of them.
  void Release(Rows::node_type node);

  Rows rows_;
  std::vector<Rows::node_type> spares_;
};
