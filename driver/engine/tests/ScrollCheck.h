// A check of the engine's SQLExtendedFetch against the reference model (ScrollModel.h): random
// (fetch type, irow) sequences, each answer compared in its return code, row count, row
// statuses and the values that the bound columns (column-wise or row-wise) received. Rows are
// numbered 1..N; row k's columns are the number k (SQL_C_LONG) and a text the test names
// (SQL_C_CHAR).
#pragma once

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "driver/base/Bindings.h"
#include "driver/base/ODBCException.h"
#include "driver/engine/DriverEngine.h"
#include "driver/engine/tests/FakeHandleViews.h"
#include "driver/engine/tests/ScrollModel.h"

namespace enginetest {

// The application's side: the statement's two bound columns as rowset arrays, column-wise or as
// rows of a structure.
class CRowsetBuffers {
 public:
  static constexpr SQLLEN kTextSize = 48;
  static constexpr SQLINTEGER kUntouched = -777;

  CRowsetBuffers(CFakeStatement& s, std::size_t rowset, bool rowWise) : s_(s), rowset_(rowset), rowWise_(rowWise) {
    s.rowsetSize = rowset;
    s.columns.clear();
    s.columns.resize(2);
    if (rowWise) {
      rows_.resize(rowset);
      s.bindType = sizeof(Row);
      s.columns[0] = std::make_unique<CColumnBinding>(SQL_C_LONG, &rows_[0].number, 0, &rows_[0].numberLength);
      s.columns[1] = std::make_unique<CColumnBinding>(SQL_C_CHAR, rows_[0].text, kTextSize, &rows_[0].textLength);
    } else {
      numbers_.resize(rowset);
      numberLengths_.resize(rowset);
      texts_.resize(rowset * kTextSize);
      textLengths_.resize(rowset);
      s.bindType = SQL_BIND_BY_COLUMN;
      s.columns[0] = std::make_unique<CColumnBinding>(SQL_C_LONG, numbers_.data(), 0, numberLengths_.data());
      s.columns[1] = std::make_unique<CColumnBinding>(SQL_C_CHAR, texts_.data(), kTextSize, textLengths_.data());
    }
  }

  // Every value to a mark that no fetch writes.
  void Clear() {
    for (std::size_t i = 0; i < rowset_; ++i) {
      Number(i) = kUntouched;
      std::memcpy(Text(i), "untouched", 10);
    }
  }
  SQLINTEGER& Number(std::size_t i) { return rowWise_ ? rows_[i].number : numbers_[i]; }
  char* Text(std::size_t i) { return rowWise_ ? rows_[i].text : &texts_[i * kTextSize]; }
  SQLLEN TextLength(std::size_t i) { return rowWise_ ? rows_[i].textLength : textLengths_[i]; }

 private:
  struct Row {
    SQLINTEGER number;
    SQLLEN numberLength;
    char text[kTextSize];
    SQLLEN textLength;
  };
  CFakeStatement& s_;
  std::size_t rowset_;
  bool rowWise_;
  std::vector<Row> rows_;
  std::vector<SQLINTEGER> numbers_;
  std::vector<SQLLEN> numberLengths_;
  std::vector<char> texts_;
  std::vector<SQLLEN> textLengths_;
};

// One random run: `steps` fetches over a result of n rows with rowset size `rowset`, each
// checked against the model. negativeAbsolute includes SQL_FETCH_ABSOLUTE with irow < 0 (the
// driver's entry refuses it before the engine). textOf gives row k's text.
struct CScrollRun {
  std::int64_t n = 0;
  std::size_t rowset = 1;
  bool rowWise = false;
  unsigned seed = 1;
  int steps = 40;
  bool negativeAbsolute = true;
};

inline SQLRETURN CallEngine(const std::function<SQLRETURN()>& call) {
  try {
    return call();
  } catch (const CODBCException& e) {
    return e.GetRetCode();
  }
}

inline void CheckScrolling(CDriverEngine& engine, CFakeStatement& s, const CScrollRun& run,
                           const std::function<std::string(std::int64_t)>& textOf, std::size_t maxCachedRows) {
  CScrollModel model(run.n, static_cast<std::int64_t>(run.rowset));
  CRowsetBuffers buffers(s, run.rowset, run.rowWise);
  std::mt19937 random(run.seed);
  auto pick = [&](std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
  };
  const std::int64_t reach = run.n + static_cast<std::int64_t>(run.rowset) + 2;
  std::string trail;
  for (int step = 0; step < run.steps; ++step) {
    static constexpr SQLUSMALLINT kTypes[] = {SQL_FETCH_NEXT,     SQL_FETCH_NEXT,     SQL_FETCH_PRIOR,
                                              SQL_FETCH_FIRST,    SQL_FETCH_LAST,     SQL_FETCH_ABSOLUTE,
                                              SQL_FETCH_RELATIVE, SQL_FETCH_RELATIVE, SQL_FETCH_PRIOR};
    const SQLUSMALLINT type = kTypes[pick(0, std::size(kTypes) - 1)];
    SQLLEN irow = 0;
    if (type == SQL_FETCH_ABSOLUTE) irow = static_cast<SQLLEN>(pick(run.negativeAbsolute ? -reach : 0, reach));
    if (type == SQL_FETCH_RELATIVE) irow = static_cast<SQLLEN>(pick(-reach, reach));
    trail += " (" + std::to_string(type) + "," + std::to_string(irow) + ")";
    SCOPED_TRACE("rows " + std::to_string(run.n) + ", rowset " + std::to_string(run.rowset) +
                 (run.rowWise ? ", row-wise" : ", column-wise") + ", seed " + std::to_string(run.seed) + ":" + trail);

    const CScrollModel::Answer expected = model.Step(type, irow);
    buffers.Clear();
    std::vector<SQLUSMALLINT> status(run.rowset, 999);
    SQLULEN rows = 999;
    const SQLRETURN rc = CallEngine([&] { return engine.ExtendedFetch(s, type, irow, &rows, status.data()); });
    ASSERT_EQ(rc, expected.rc) << s.Diagnostic();
    ASSERT_EQ(rows, static_cast<SQLULEN>(expected.rows));
    for (std::size_t i = 0; i < run.rowset; ++i) {
      const bool present = static_cast<std::int64_t>(i) < expected.rows;
      ASSERT_EQ(status[i], present ? SQL_ROW_SUCCESS : SQL_ROW_NOROW) << "status " << i;
      if (!present) {
        ASSERT_EQ(buffers.Number(i), CRowsetBuffers::kUntouched) << "row " << i << " has no row";
        continue;
      }
      const std::int64_t k = expected.first + static_cast<std::int64_t>(i) + 1;
      ASSERT_EQ(buffers.Number(i), k) << "row " << i;
      ASSERT_EQ(std::string(buffers.Text(i)), textOf(k)) << "row " << i;
      ASSERT_EQ(buffers.TextLength(i), static_cast<SQLLEN>(textOf(k).size()));
    }
    if (expected.rc == SQL_SUCCESS) {
      ASSERT_EQ(s.RowsetFirstRow(), expected.first);
      // SQLGetData reads the row the cursor is positioned on: the rowset's first.
      SQLINTEGER number = 0;
      SQLLEN length = 0;
      ASSERT_EQ(CallEngine([&] { return engine.GetData(s, 1, SQL_C_LONG, &number, 0, &length); }), SQL_SUCCESS)
          << s.Diagnostic();
      ASSERT_EQ(number, expected.first + 1) << "the current row after the fetch";
    }
    ASSERT_LE(s.Data()->rowCache.Size(), maxCachedRows) << "the cache keeps more rows than it may";
  }
}

}  // namespace enginetest
