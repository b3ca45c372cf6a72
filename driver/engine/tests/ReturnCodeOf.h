// The code an engine operation ends with, for tests: its result (SQL_SUCCESS for one that returns
// nothing), or the code of the CODBCException it throws.
#pragma once

#include <sql.h>

#include <type_traits>

#include "driver/base/ODBCException.h"

namespace enginetest {

template <class F>
SQLRETURN ReturnCodeOf(F&& operation) {
  try {
    if constexpr (std::is_void_v<decltype(operation())>) {
      operation();
      return SQL_SUCCESS;
    } else {
      return operation();
    }
  } catch (const CODBCException& e) {
    return e.GetRetCode();
  }
}

}  // namespace enginetest
