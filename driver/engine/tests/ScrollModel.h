// A reference model of ODBC 2.x scrolling over a static result of N rows: what each
// SQLExtendedFetch (fetch type, irow) answers and which rows its rowset holds.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>

namespace enginetest {

// The cursor of ODBC 2.x's SQLExtendedFetch over n rows, rowset size r: before the start, on
// a rowset whose first row is `first` (0-based), or after the end. A requested rowset that ends
// before the first row leaves the cursor before the start, one that overlaps the start is the
// first rowset, one that starts after the last row leaves it after the end.
class CScrollModel {
 public:
  struct Answer {
    SQLRETURN rc = SQL_NO_DATA_FOUND;
    std::int64_t first = -1;
    std::int64_t rows = 0;
  };

  CScrollModel(std::int64_t n, std::int64_t r) : n_(n), r_(r) {}

  Answer Step(SQLUSMALLINT type, SQLLEN irow) {
    switch (type) {
      case SQL_FETCH_NEXT:
        if (where_ == kBefore) return Start(0);
        if (where_ == kAfter) return After();
        return Start(first_ + r_);
      case SQL_FETCH_PRIOR:
        if (where_ == kBefore) return Before();
        if (where_ == kAfter) return Start(std::max<std::int64_t>(n_ - r_, 0));
        return Start(first_ - r_);
      case SQL_FETCH_FIRST: return Start(0);
      case SQL_FETCH_LAST: return Start(std::max<std::int64_t>(n_ - r_, 0));
      case SQL_FETCH_ABSOLUTE:
        if (irow == 0) return Before();
        return Start(irow > 0 ? irow - 1 : n_ + irow);
      case SQL_FETCH_RELATIVE:
        if (where_ == kBefore) return irow > 0 ? Start(irow - 1) : Before();
        if (where_ == kAfter) return irow < 0 ? Start(n_ + irow) : After();
        return Start(first_ + irow);
      default: return {SQL_ERROR};
    }
  }

 private:
  enum Where { kBefore, kOn, kAfter };
  Answer Before() {
    where_ = kBefore;
    return {};
  }
  Answer After() {
    where_ = kAfter;
    return {};
  }
  Answer Start(std::int64_t first) {
    if (first + r_ <= 0) return Before();
    first = std::max<std::int64_t>(first, 0);
    if (first >= n_) return After();
    where_ = kOn;
    first_ = first;
    return {SQL_SUCCESS, first, std::min(r_, n_ - first)};
  }

  std::int64_t n_;
  std::int64_t r_;
  Where where_ = kBefore;
  std::int64_t first_ = -1;
};

}  // namespace enginetest
