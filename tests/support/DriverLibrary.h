// The built driver loaded by name, its exports bound by name: for tests that call the driver
// directly, past the driver manager.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <stdexcept>
#include <string>
#include <type_traits>

#include "platform/Library.h"

namespace testsupport {

class CDriverLibrary {
  platform::CLibrary library_;  // first: the bindings below are made from it

 public:
  CDriverLibrary();

  template <class F>
  F* Bind(const char* name) const {
    auto* f = library_.Entry<F>(name);
    if (f == nullptr) throw std::runtime_error(std::string("driver lacks ") + name);
    return f;
  }
  const platform::CLibrary& Library() const { return library_; }

  // The first diagnostic of a handle as "STATE|native|message", or "" when none.
  std::string Diagnostic(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt) const;

 public:
#define DV_BIND(name) decltype(&::name) name = Bind<std::remove_pointer_t<decltype(&::name)>>(#name)
  DV_BIND(SQLAllocEnv);
  DV_BIND(SQLFreeEnv);
  DV_BIND(SQLAllocConnect);
  DV_BIND(SQLFreeConnect);
  DV_BIND(SQLAllocStmt);
  DV_BIND(SQLFreeStmt);
  DV_BIND(SQLCancel);
  DV_BIND(SQLConnect);
  DV_BIND(SQLDisconnect);
  DV_BIND(SQLTransact);
  DV_BIND(SQLError);
  DV_BIND(SQLGetInfo);
  DV_BIND(SQLGetFunctions);
  DV_BIND(SQLGetConnectOption);
  DV_BIND(SQLSetConnectOption);
  DV_BIND(SQLNativeSql);
  DV_BIND(SQLMoreResults);
  DV_BIND(SQLFetch);
  DV_BIND(SQLGetData);
#undef DV_BIND
};

}  // namespace testsupport
