// The catalog functions' entry points. Without the host paths each fails as an unavailable host
// library.
#include "driver/engine/HostEngine.h"

void CHostEngine::Tables(CStatementView& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                         const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::Columns(CStatementView& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                          const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::Statistics(CStatementView& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                             const SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::TablePrivileges(CStatementView& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                                  const SQLCHAR*, SQLSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::ColumnPrivileges(CStatementView& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                                   const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::SpecialColumns(CStatementView& statement, SQLUSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*,
                                 SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::PrimaryKeys(CStatementView& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                              const SQLCHAR*, SQLSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::ForeignKeys(CStatementView& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                              const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                              const SQLCHAR*, SQLSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::Procedures(CStatementView& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                             const SQLCHAR*, SQLSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::ProcedureColumns(CStatementView& statement, const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT,
                                   const SQLCHAR*, SQLSMALLINT, const SQLCHAR*, SQLSMALLINT) {
  ThrowHostLibraryUnavailable(statement);
}

void CHostEngine::GetTypeInfo(CStatementView& statement, SQLSMALLINT) { ThrowHostLibraryUnavailable(statement); }
