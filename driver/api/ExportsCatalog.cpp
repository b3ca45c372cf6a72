// The catalog function exports: each hands its arguments unchanged to the statement.
#include "common/TraceLibrary.h"
#include "driver/api/ExportSupport.h"

// As in the exports below, the lambdas capture the arguments by reference, so they must not be
// kept beyond the export's return. A name and its length travel as a pair: with cbTableName =
// SQL_NTS (-3), the trace and the statement both receive -3, and a null pointer goes down as null.
// Neither is resolved here.
DV_EXPORT_C SQLRETURN SQL_API SQLTables(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                                        SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                                        SQLSMALLINT cbTableName, SQLCHAR* szTableType, SQLSMALLINT cbTableType) {
  // The raw handle is passed beside the descriptor, and the core lambda receives a CStatement in
  // its place, so the export does not turn hstmt into an object itself.
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLTABLES,
          .scope = TraceScope::Statement,
          .entryTrace =
              [&] {
                // The three name pairs that several catalog calls share are traced first;
                // Tables_Cat then adds the remaining pair, which keeps the trace in argument
                // order.
                Catalog1Trace(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
                Tables_Cat(szTableType, cbTableType);
              },
      },
      hstmt, [&](CStatement& statement) {
        // The type list stays one string here: a value such as 'TABLE','VIEW' is not split before
        // the statement sees it. The result is returned as it comes, so codes other than
        // SQL_SUCCESS reach the application.
        return statement.Tables(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName,
                                cbTableName, szTableType, cbTableType);
      });
}

// The rows come back as a result set on the statement and not through arguments, so there are
// inputs to trace on entry and no outputs to trace on exit.
DV_EXPORT_C SQLRETURN SQL_API SQLColumns(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                                         SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                                         SQLSMALLINT cbTableName, SQLCHAR* szColumnName, SQLSMALLINT cbColumnName) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLCOLUMNS,
          .scope = TraceScope::Statement,
          .entryTrace =
              [&] {
                Catalog1Trace(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
                // SQLColumnPrivileges uses this helper for its column pair as well, so a change to
                // it has to suit both exports.
                Col_Cat(szColumnName, cbColumnName);
              },
      },
      hstmt, [&](CStatement& statement) {
        // Four pairs of the same types stand in a row, so the compiler would not notice if two of
        // them were exchanged.
        return statement.Columns(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName,
                                 cbTableName, szColumnName, cbColumnName);
      });
}

// Takes the same argument list as SQLColumns; what sets the two apart is the function id and the
// CStatement method called, and these two have to agree.
DV_EXPORT_C SQLRETURN SQL_API SQLColumnPrivileges(SQLHSTMT hstmt, SQLCHAR* szTableQualifier,
                                                  SQLSMALLINT cbTableQualifier, SQLCHAR* szTableOwner,
                                                  SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                                                  SQLSMALLINT cbTableName, SQLCHAR* szColumnName,
                                                  SQLSMALLINT cbColumnName) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLCOLUMNPRIVILEGES,
          .scope = TraceScope::Statement,
          .entryTrace =
              [&] {
                Catalog1Trace(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
                Col_Cat(szColumnName, cbColumnName);
              },
      },
      hstmt, [&](CStatement& statement) {
        // The export tests no length or pointer itself; refusing a bad one is left to the
        // statement.
        return statement.ColumnPrivileges(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName,
                                          cbTableName, szColumnName, cbColumnName);
      });
}

// The last two arguments are plain codes and not a counted string, so they carry no length and
// have no null case.
DV_EXPORT_C SQLRETURN SQL_API SQLStatistics(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                                            SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                                            SQLSMALLINT cbTableName, SQLUSMALLINT fUnique, SQLUSMALLINT fAccuracy) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLSTATISTICS,
          .scope = TraceScope::Statement,
          .entryTrace =
              [&] {
                Catalog1Trace(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
                // The codes are handed over as numbers: SQL_INDEX_UNIQUE arrives as 0 and
                // SQL_INDEX_ALL as 1.
                Statistics_Cat(fUnique, fAccuracy);
              },
      },
      hstmt, [&](CStatement& statement) {
        // A code outside the defined values is passed on too, since this layer neither checks it
        // nor replaces it with a default.
        return statement.Statistics(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName,
                                    cbTableName, fUnique, fAccuracy);
      });
}

// Here a code stands before the table names and two more follow them, so the trace needs a part on
// either side of the shared one.
DV_EXPORT_C SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT hstmt, SQLUSMALLINT fColType, SQLCHAR* szTableQualifier,
                                                SQLSMALLINT cbTableQualifier, SQLCHAR* szTableOwner,
                                                SQLSMALLINT cbTableOwner, SQLCHAR* szTableName, SQLSMALLINT cbTableName,
                                                SQLUSMALLINT fScope, SQLUSMALLINT fNullable) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLSPECIALCOLUMNS,
          .scope = TraceScope::Statement,
          .entryTrace =
              [&] {
                // Has to come before Catalog1Trace to keep the trace in the order of the
                // arguments.
                SpecialColumns1_Cat(fColType);
                Catalog1Trace(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
                SpecialColumns2_Cat(fScope, fNullable);
              },
      },
      hstmt, [&](CStatement& statement) {
        // The three codes share the type SQLUSMALLINT, so a mix-up would compile: SQL_BEST_ROWID
        // (1) in the place of fScope would be read as SQL_SCOPE_TRANSACTION (1).
        return statement.SpecialColumns(fColType, szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner,
                                        szTableName, cbTableName, fScope, fNullable);
      });
}

// The three name pairs are the whole input, so Catalog1Trace covers it and no further trace call
// follows.
DV_EXPORT_C SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                                             SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                                             SQLSMALLINT cbTableName) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLPRIMARYKEYS,
          .scope = TraceScope::Statement,
          .entryTrace =
              [&] {
                Catalog1Trace(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
              },
      },
      hstmt, [&](CStatement& statement) {
        // The table name goes down as given, with no test for a missing one, so that case is the
        // statement's to answer.
        return statement.PrimaryKeys(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName,
                                     cbTableName);
      });
}

// Has the same signature as SQLPrimaryKeys, so the function id and the method called are what tell
// the two calls apart.
DV_EXPORT_C SQLRETURN SQL_API SQLTablePrivileges(SQLHSTMT hstmt, SQLCHAR* szTableQualifier,
                                                 SQLSMALLINT cbTableQualifier, SQLCHAR* szTableOwner,
                                                 SQLSMALLINT cbTableOwner, SQLCHAR* szTableName,
                                                 SQLSMALLINT cbTableName) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLTABLEPRIVILEGES,
          .scope = TraceScope::Statement,
          .entryTrace =
              [&] {
                Catalog1Trace(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
              },
      },
      hstmt, [&](CStatement& statement) {
        // The statement's result is the core's result, with no fixed SQL_SUCCESS in between.
        return statement.TablePrivileges(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName,
                                         cbTableName);
      });
}

// Takes two tables, first the one with the primary key and then the one with the foreign key.
// Which of them the application fills in decides the question: with just the first, the answer is
// the foreign keys that refer to it; with just the second, the keys that it holds itself.
DV_EXPORT_C SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT hstmt, SQLCHAR* szPkTableQualifier,
                                             SQLSMALLINT cbPkTableQualifier, SQLCHAR* szPkTableOwner,
                                             SQLSMALLINT cbPkTableOwner, SQLCHAR* szPkTableName,
                                             SQLSMALLINT cbPkTableName, SQLCHAR* szFkTableQualifier,
                                             SQLSMALLINT cbFkTableQualifier, SQLCHAR* szFkTableOwner,
                                             SQLSMALLINT cbFkTableOwner, SQLCHAR* szFkTableName,
                                             SQLSMALLINT cbFkTableName) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLFOREIGNKEYS,
          .scope = TraceScope::Statement,
          .entryTrace =
              [&] {
                // Catalog1Trace has room for one table, so a separate helper takes the twelve
                // arguments in a single call.
                ForeignKeysTrace(szPkTableQualifier, cbPkTableQualifier, szPkTableOwner, cbPkTableOwner, szPkTableName,
                                 cbPkTableName, szFkTableQualifier, cbFkTableQualifier, szFkTableOwner, cbFkTableOwner,
                                 szFkTableName, cbFkTableName);
              },
      },
      hstmt, [&](CStatement& statement) {
        // Both halves have the same types. Exchanging them would compile and ask for the relation
        // in the opposite direction.
        return statement.ForeignKeys(szPkTableQualifier, cbPkTableQualifier, szPkTableOwner, cbPkTableOwner,
                                     szPkTableName, cbPkTableName, szFkTableQualifier, cbFkTableQualifier,
                                     szFkTableOwner, cbFkTableOwner, szFkTableName, cbFkTableName);
      });
}

// The names describe a procedure and not a table, and they go through Catalog2Trace where the
// table functions use Catalog1Trace.
DV_EXPORT_C SQLRETURN SQL_API SQLProcedures(SQLHSTMT hstmt, SQLCHAR* szProcQualifier, SQLSMALLINT cbProcQualifier,
                                            SQLCHAR* szProcOwner, SQLSMALLINT cbProcOwner, SQLCHAR* szProcName,
                                            SQLSMALLINT cbProcName) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLPROCEDURES,
          .scope = TraceScope::Statement,
          .entryTrace =
              [&] {
                Catalog2Trace(szProcQualifier, cbProcQualifier, szProcOwner, cbProcOwner, szProcName, cbProcName);
              },
      },
      hstmt, [&](CStatement& statement) {
        // Passes three pairs, six arguments in all, in the order of the signature.
        return statement.Procedures(szProcQualifier, cbProcQualifier, szProcOwner, cbProcOwner, szProcName, cbProcName);
      });
}

// Extends the input of SQLProcedures by a column pair, so the two share the first trace call.
DV_EXPORT_C SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR* szProcQualifier, SQLSMALLINT cbProcQualifier,
                                                  SQLCHAR* szProcOwner, SQLSMALLINT cbProcOwner, SQLCHAR* szProcName,
                                                  SQLSMALLINT cbProcName, SQLCHAR* szColumnName,
                                                  SQLSMALLINT cbColumnName) {
  return RunOnStatement(
      {
          .functionId = SQL_API_SQLPROCEDURECOLUMNS,
          .scope = TraceScope::Statement,
          .entryTrace =
              [&] {
                Catalog2Trace(szProcQualifier, cbProcQualifier, szProcOwner, cbProcOwner, szProcName, cbProcName);
                // The column pair has its own helper here; Col_Cat serves the table-based exports.
                ProcedureColumns_Cat(szColumnName, cbColumnName);
              },
      },
      hstmt, [&](CStatement& statement) {
        // The column name narrows the result within the procedures selected by the first three
        // pairs, so it stays last, as in the signature.
        return statement.ProcedureColumns(szProcQualifier, cbProcQualifier, szProcOwner, cbProcOwner, szProcName,
                                          cbProcName, szColumnName, cbColumnName);
      });
}
