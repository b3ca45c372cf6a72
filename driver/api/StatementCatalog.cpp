// The statement side of the catalog functions: their argument and cursor checks, the engine
// operation each calls, and the marking of the statement with the catalog result it then holds.
#include <sqlext.h>

#include <cstring>
#include <string>

#include "driver/api/DriverApp.h"
#include "driver/api/GetInfo.h"
#include "driver/api/Statement.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StringTable.h"
#include "driver/engine/catalog/CatalogNames.h"
#include "driver/engine/catalog/TypeInfo.h"

namespace {

// The fetched-row counter's first row code of SQLGetTypeInfo(SQL_ALL_TYPES).
constexpr std::int32_t kAllTypesFirstRow = -29;

// Looks the store up at each call through the application's registry. The answer is null both when
// there is no registry and when the registry has no store. The name checks turn either case into
// S1000, since without the store they have no limits to compare with.
const CGetInfo* InfoStore() {
  const CHandleRegistry* registry = TheApp().GetRegistry();
  return registry ? registry->GetInfoStore() : nullptr;
}

// A range test, so it depends on the numeric order of the kinds: a catalog kind numbered outside
// kKindTablesQualifiers to kKindGetTypeInfo would be taken for an ordinary result by
// StateAfterResult.
bool IsCatalogKind(std::int16_t kind) { return kind >= kKindTablesQualifiers && kind <= kKindGetTypeInfo; }

// The kind of an SQLTables result, by its arguments.
std::int16_t TablesKind(const std::string& qualifier, const std::string& owner, const std::string& table,
                        const std::string& type) {
  // The order of the tests decides when several arguments are "%". This one needs an empty owner
  // and table but ignores the type, so qualifier "%" with type "%" still lists qualifiers.
  // Qualifier "%" with owner "%" fails here and becomes an owner list at the next test.
  if (qualifier == "%" && owner.empty() && table.empty()) return kKindTablesQualifiers;
  if (owner == "%") return kKindTablesOwners;
  // Reached only when the owner is not "%": owner "%" together with type "%" is an owner list, not
  // a type list.
  if (type == "%") return kKindTablesTypes;
  return kKindTablesTables;
}

}  // namespace

// The state to go back to once the result is gone. A catalog result came from no prepared text, so
// the statement returns to kAllocated, where CheckBeforeExecution refuses SQLExecute with S1010;
// other results return to kPrepared and can be executed again. The answer is read from kind_, so
// ask before the kind is reset or replaced.
std::int16_t CStatement::StateAfterResult() const { return IsCatalogKind(kind_) ? kAllocated : kPrepared; }

// Holds the three names to the limits that the driver reports through SQLGetInfo. The names are
// checked in argument order and the first failure throws, so the later ones are then not looked
// at.
void CStatement::CheckCatalogNames(const SQLCHAR* qualifier, SQLSMALLINT cbQualifier, const SQLCHAR* owner,
                                   SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable) {
  const CGetInfo* info = InfoStore();
  if (info == nullptr) Fail(strings::kStateS1000, strings::kMsgGenericError);
  // A name is as long as the name it searches for: an escaping backslash does not count, an
  // escaped one does.
  auto check = [&](const SQLCHAR* text, SQLSMALLINT length, SQLUSMALLINT limitType) {
    // SQL_NTS is itself negative and has to be excepted. A null text skips this test, so its
    // length argument does not matter here.
    if (text != nullptr && length < 0 && length != SQL_NTS)
      Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
    // The limit applies to the unescaped name: MY\_TAB is given as 7 characters but counts as 6,
    // while A\\B counts as 3. A name exactly as long as the limit passes.
    const std::string name = catalog::RemoveBackslashEscapes(catalog::ArgumentText(text, length));
    if (name.size() > info->ShortAnswer(limitType)) Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
  };
  check(qualifier, cbQualifier, SQL_MAX_QUALIFIER_NAME_LEN);
  check(owner, cbOwner, SQL_MAX_OWNER_NAME_LEN);
  check(table, cbTable, SQL_MAX_TABLE_NAME_LEN);
}

// Works on the length arguments alone and never sees the texts, so unlike in CheckCatalogNames an
// escaping backslash counts towards the length.
void CStatement::CheckProcedureLengths(SQLSMALLINT cbQualifier, SQLSMALLINT cbOwner, SQLSMALLINT cbProcedure) {
  const CGetInfo* info = InfoStore();
  if (info == nullptr) Fail(strings::kStateS1000, strings::kMsgGenericError);
  auto check = [&](SQLSMALLINT length, SQLUSMALLINT limitType) {
    // Must come before the range test, which would otherwise refuse SQL_NTS as a negative length.
    // Such a name is not measured here.
    if (length == SQL_NTS) return;
    if (length < 0 || length > info->ShortAnswer(limitType))
      Fail(strings::kStateS1090, strings::kMsgInvalidStringLength);
  };
  check(cbQualifier, SQL_MAX_QUALIFIER_NAME_LEN);
  check(cbOwner, SQL_MAX_OWNER_NAME_LEN);
  check(cbProcedure, SQL_MAX_PROCEDURE_NAME_LEN);
}

// The common end of the catalog functions. The engine call runs first and the statement is marked
// afterwards, so when the call throws, this function has changed no progress field and the earlier
// kind is put back. With kindBeforeCall the engine already sees the new kind through Kind() during
// the call; without it, Kind() still answers the earlier one. The callback is run before the
// return, so the callers' lambdas may capture their arguments by reference.
SQLRETURN CStatement::OpenCatalogResult(std::int16_t kind, bool kindBeforeCall, std::int16_t columns,
                                        FunctionRef<void()> engineCall) {
  const std::int16_t earlierKind = kind_;
  if (kindBeforeCall) kind_ = kind;
  try {
    engineCall();
  } catch (...) {
    // The statement keeps its earlier result's kind, so that its cursor is closed as that kind.
    kind_ = earlierKind;
    throw;
  }
  // Needed for the callers that pass kindBeforeCall as false; for them the kind changes only now
  // that the engine has succeeded.
  kind_ = kind;
  state_ = kExecuted;
  // From here on SQLExecute, Statistics and GetTypeInfo answer 24000 until the cursor is closed.
  cursorOpen_ = 1;
  // The position starts before the first row. GetTypeInfo replaces this zero after the return,
  // because it keeps a row code in the same counter.
  fetchedRows_ = 0;
  currentRow_ = 0;
  resultColumnCount_ = columns;
  // -1 is also the initial value of these three fields: no rowset and no scroll position are left
  // over from an earlier result.
  rowsetFirstRow_ = -1;
  rowsetLastRow_ = -1;
  scrollPosition_ = -1;
  ClearError();
  return SQL_SUCCESS;
}

SQLRETURN CStatement::Tables(const SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier, const SQLCHAR* szTableOwner,
                             SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName, SQLSMALLINT cbTableName,
                             const SQLCHAR* szTableType, SQLSMALLINT cbTableType) {
  PostPending();
  CheckCatalogNames(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
  // The kind is worked out from the argument texts, while the engine receives the raw pointers and
  // lengths. It is stored in the statement only after the engine call succeeds.
  const std::int16_t kind = TablesKind(
      catalog::ArgumentText(szTableQualifier, cbTableQualifier), catalog::ArgumentText(szTableOwner, cbTableOwner),
      catalog::ArgumentText(szTableName, cbTableName), catalog::ArgumentText(szTableType, cbTableType));
  return OpenCatalogResult(kind, false, 5, [&] {
    engine_->Tables(*this, szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName,
                    szTableType, cbTableType);
  });
}

SQLRETURN CStatement::Columns(const SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                              const SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName,
                              SQLSMALLINT cbTableName, const SQLCHAR* szColumnName, SQLSMALLINT cbColumnName) {
  PostPending();
  CheckCatalogNames(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
  // The column name is no part of the length check above; it goes to the engine as given.
  return OpenCatalogResult(kKindColumns, false, 12, [&] {
    engine_->Columns(*this, szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName,
                     szColumnName, cbColumnName);
  });
}

SQLRETURN CStatement::Statistics(const SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                                 const SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName,
                                 SQLSMALLINT cbTableName, SQLUSMALLINT fUnique, SQLUSMALLINT fAccuracy) {
  PostPending();
  CheckCatalogNames(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
  // Tested after the names, so a call with both a name that is too long and an open cursor reports
  // S1090. Refusing here keeps the open result's kind, position and column count from being
  // overwritten by OpenCatalogResult.
  if (IsCursorOpen()) Fail(strings::kState24000, strings::kMsgInvalidCursorState);
  return OpenCatalogResult(kKindStatistics, false, 13, [&] {
    engine_->Statistics(*this, szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName,
                        fUnique, fAccuracy);
  });
}

SQLRETURN CStatement::TablePrivileges(const SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                                      const SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName,
                                      SQLSMALLINT cbTableName) {
  PostPending();
  CheckCatalogNames(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
  // Stricter than the owner test of SQLTables: owner "%" makes an owner list only when qualifier
  // and table are both empty. With a table name given, "%" is an ordinary owner argument and the
  // kind is kKindTablePrivileges. Both kinds are marked with 7 columns.
  const bool ownerList = catalog::ArgumentText(szTableQualifier, cbTableQualifier).empty() &&
                         catalog::ArgumentText(szTableOwner, cbTableOwner) == "%" &&
                         catalog::ArgumentText(szTableName, cbTableName).empty();
  // The kind is set before the call, so the engine can tell the owner list from the privileges by
  // Kind().
  return OpenCatalogResult(ownerList ? kKindTablesOwners : kKindTablePrivileges, true, 7, [&] {
    engine_->TablePrivileges(*this, szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName,
                             cbTableName);
  });
}

SQLRETURN CStatement::ColumnPrivileges(const SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                                       const SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner,
                                       const SQLCHAR* szTableName, SQLSMALLINT cbTableName, const SQLCHAR* szColumnName,
                                       SQLSMALLINT cbColumnName) {
  PostPending();
  CheckCatalogNames(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
  return OpenCatalogResult(kKindColumnPrivileges, true, 8, [&] {
    engine_->ColumnPrivileges(*this, szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName,
                              cbTableName, szColumnName, cbColumnName);
  });
}

SQLRETURN CStatement::SpecialColumns(SQLUSMALLINT fColType, const SQLCHAR* szTableQualifier,
                                     SQLSMALLINT cbTableQualifier, const SQLCHAR* szTableOwner,
                                     SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName, SQLSMALLINT cbTableName,
                                     SQLUSMALLINT fScope, SQLUSMALLINT fNullable) {
  PostPending();
  CheckCatalogNames(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
  // The column type, scope and nullability codes are passed on unchecked by this function; only
  // the three names were measured.
  return OpenCatalogResult(kKindSpecialColumns, true, 8, [&] {
    engine_->SpecialColumns(*this, fColType, szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner,
                            szTableName, cbTableName, fScope, fNullable);
  });
}

SQLRETURN CStatement::PrimaryKeys(const SQLCHAR* szTableQualifier, SQLSMALLINT cbTableQualifier,
                                  const SQLCHAR* szTableOwner, SQLSMALLINT cbTableOwner, const SQLCHAR* szTableName,
                                  SQLSMALLINT cbTableName) {
  PostPending();
  CheckCatalogNames(szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName, cbTableName);
  return OpenCatalogResult(kKindPrimaryKeys, false, 6, [&] {
    engine_->PrimaryKeys(*this, szTableQualifier, cbTableQualifier, szTableOwner, cbTableOwner, szTableName,
                         cbTableName);
  });
}

SQLRETURN CStatement::ForeignKeys(const SQLCHAR* szPkTableQualifier, SQLSMALLINT cbPkTableQualifier,
                                  const SQLCHAR* szPkTableOwner, SQLSMALLINT cbPkTableOwner,
                                  const SQLCHAR* szPkTableName, SQLSMALLINT cbPkTableName,
                                  const SQLCHAR* szFkTableQualifier, SQLSMALLINT cbFkTableQualifier,
                                  const SQLCHAR* szFkTableOwner, SQLSMALLINT cbFkTableOwner,
                                  const SQLCHAR* szFkTableName, SQLSMALLINT cbFkTableName) {
  PostPending();
  // The names of both tables go to the engine exactly as the application passed them.
  return OpenCatalogResult(kKindForeignKeys, false, 11, [&] {
    engine_->ForeignKeys(*this, szPkTableQualifier, cbPkTableQualifier, szPkTableOwner, cbPkTableOwner, szPkTableName,
                         cbPkTableName, szFkTableQualifier, cbFkTableQualifier, szFkTableOwner, cbFkTableOwner,
                         szFkTableName, cbFkTableName);
  });
}

SQLRETURN CStatement::Procedures(const SQLCHAR* szProcQualifier, SQLSMALLINT cbProcQualifier,
                                 const SQLCHAR* szProcOwner, SQLSMALLINT cbProcOwner, const SQLCHAR* szProcName,
                                 SQLSMALLINT cbProcName) {
  PostPending();
  // Only the lengths are handed over, so this check does not read the name texts.
  CheckProcedureLengths(cbProcQualifier, cbProcOwner, cbProcName);
  return OpenCatalogResult(kKindProcedures, false, 8, [&] {
    engine_->Procedures(*this, szProcQualifier, cbProcQualifier, szProcOwner, cbProcOwner, szProcName, cbProcName);
  });
}

SQLRETURN CStatement::ProcedureColumns(const SQLCHAR* szProcQualifier, SQLSMALLINT cbProcQualifier,
                                       const SQLCHAR* szProcOwner, SQLSMALLINT cbProcOwner, const SQLCHAR* szProcName,
                                       SQLSMALLINT cbProcName, const SQLCHAR* szColumnName, SQLSMALLINT cbColumnName) {
  PostPending();
  CheckProcedureLengths(cbProcQualifier, cbProcOwner, cbProcName);
  return OpenCatalogResult(kKindProcedureColumns, false, 13, [&] {
    engine_->ProcedureColumns(*this, szProcQualifier, cbProcQualifier, szProcOwner, cbProcOwner, szProcName, cbProcName,
                              szColumnName, cbColumnName);
  });
}

SQLRETURN CStatement::GetTypeInfo(SQLSMALLINT fSqlType) {
  PostPending();
  if (IsCursorOpen()) Fail(strings::kState24000, strings::kMsgInvalidCursorState);
  // Checked before the engine call, so an unknown type leaves the statement as it was; an open
  // cursor is reported ahead of a bad type.
  if (!catalog::IsTypeInfoType(fSqlType)) Fail(strings::kStateS1004, strings::kMsgSqlTypeOutOfRange);
  const SQLRETURN rc = OpenCatalogResult(kKindGetTypeInfo, false, 15, [&] { engine_->GetTypeInfo(*this, fSqlType); });
  // Must follow OpenCatalogResult, which sets the counter to 0. A single type is coded as its
  // number plus 8: SQL_CHAR (1) gives 9 and SQL_BIT (-7) gives 1. SQL_ALL_TYPES (0) would give 8
  // by that rule but takes -29 instead. If the engine call throws, this line is not reached and
  // the counter keeps its value.
  fetchedRows_ = fSqlType == SQL_ALL_TYPES ? kAllTypesFirstRow : fSqlType + 8;
  return rc;
}
