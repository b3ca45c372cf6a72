// The catalog function exports.
#include "common/TraceLibrary.h"
#include "driver/api/ExportSupport.h"

DVODBC_EXPORT SQLRETURN SQL_API SQLTables(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                                          SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                                          SQLSMALLINT cbTableName, SQLCHAR* szTableType, SQLSMALLINT cbTableType) {
  return RunOnStatement(SQL_API_SQLTABLES, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] {
        Catalog1Trace(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
        Tables_Cat(szTableType, cbTableType);
      },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLColumns(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                                           SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                                           SQLSMALLINT cbTableName, SQLCHAR* szColumnName, SQLSMALLINT cbColumnName) {
  return RunOnStatement(SQL_API_SQLCOLUMNS, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] {
        Catalog1Trace(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
        Col_Cat(szColumnName, cbColumnName);
      },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLColumnPrivileges(SQLHSTMT hstmt, SQLCHAR* szTableQualifier,
                                                    SQLSMALLINT cbTableQualifier, SQLCHAR* szTableOwner,
                                                    SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                                                    SQLSMALLINT cbTableName, SQLCHAR* szColumnName,
                                                    SQLSMALLINT cbColumnName) {
  return RunOnStatement(SQL_API_SQLCOLUMNPRIVILEGES, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] {
        Catalog1Trace(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
        Col_Cat(szColumnName, cbColumnName);
      },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLStatistics(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                                              SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                                              SQLSMALLINT cbTableName, SQLUSMALLINT fUnique, SQLUSMALLINT fAccuracy) {
  return RunOnStatement(SQL_API_SQLSTATISTICS, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] {
        Catalog1Trace(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
        Statistics_Cat(fUnique, fAccuracy);
      },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT hstmt, SQLUSMALLINT fColType, SQLCHAR* szTableQualifier,
                                                  SQLSMALLINT cbTableQualifier, SQLCHAR* szTableOwner,
                                                  SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                                                  SQLSMALLINT cbTableName, SQLUSMALLINT fScope,
                                                  SQLUSMALLINT fNullable) {
  return RunOnStatement(SQL_API_SQLSPECIALCOLUMNS, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] {
        SpecialColumns1_Cat(fColType);
        Catalog1Trace(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
        SpecialColumns2_Cat(fScope, fNullable);
      },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                                               SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                                               SQLSMALLINT cbTableName) {
  return RunOnStatement(SQL_API_SQLPRIMARYKEYS, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] {
        Catalog1Trace(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
      },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLTablePrivileges(SQLHSTMT hstmt, SQLCHAR* szTableQualifier,
                                                   SQLSMALLINT cbTableQualifier, SQLCHAR* szTableOwner,
                                                   SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                                                   SQLSMALLINT cbTableName) {
  return RunOnStatement(SQL_API_SQLTABLEPRIVILEGES, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] {
        Catalog1Trace(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
      },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT hstmt, SQLCHAR* szPkTableQualifier,
                                               SQLSMALLINT cbPkTableQualifier, SQLCHAR* szPkTableOwner,
                                               SQLSMALLINT cbPkTableOwner, SQLCHAR* szPkTableName,
                                               SQLSMALLINT cbPkTableName, SQLCHAR* szFkTableQualifier,
                                               SQLSMALLINT cbFkTableQualifier, SQLCHAR* szFkTableOwner,
                                               SQLSMALLINT cbFkTableOwner, SQLCHAR* szFkTableName,
                                               SQLSMALLINT cbFkTableName) {
  return RunOnStatement(SQL_API_SQLFOREIGNKEYS, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] {
        ForeignKeysTrace(szPkTableQualifier, cbPkTableQualifier, szPkTableOwner, cbPkTableOwner, szPkTableName,
                         cbPkTableName, szFkTableQualifier, cbFkTableQualifier, szFkTableOwner, cbFkTableOwner,
                         szFkTableName, cbFkTableName);
      },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLProcedures(SQLHSTMT hstmt, SQLCHAR* szProcQualifier, SQLSMALLINT cbProcQualifier,
                                              SQLCHAR* szProcOwner, SQLSMALLINT cbProcOwner, SQLCHAR* szProcName,
                                              SQLSMALLINT cbProcName) {
  return RunOnStatement(SQL_API_SQLPROCEDURES, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] {
        Catalog2Trace(szProcQualifier, cbProcQualifier, szProcOwner, cbProcOwner, szProcName, cbProcName);
      },
  });
}

DVODBC_EXPORT SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR* szProcQualifier,
                                                    SQLSMALLINT cbProcQualifier, SQLCHAR* szProcOwner,
                                                    SQLSMALLINT cbProcOwner, SQLCHAR* szProcName,
                                                    SQLSMALLINT cbProcName, SQLCHAR* szColumnName,
                                                    SQLSMALLINT cbColumnName) {
  return RunOnStatement(SQL_API_SQLPROCEDURECOLUMNS, hstmt, {
      .core = NotCapableOnStatement(hstmt),
      .entryTrace = [&] {
        Catalog2Trace(szProcQualifier, cbProcQualifier, szProcOwner, cbProcOwner, szProcName, cbProcName);
        ProcedureColumns_Cat(szColumnName, cbColumnName);
      },
  });
}
