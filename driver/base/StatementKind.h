// What a statement is: set by the translator, or by the catalog function that opened its
// result; the engine dispatches on it. A DOWNLOAD becomes a query. Kinds 2 to 15 and 30 to 32 are
// refused by the read-only engine.
#pragma once

#include <cstdint>

enum StatementKind : std::int16_t {
  kKindNone = 0,
  kKindQuery = 1,
  kKindInsert = 2,
  kKindDelete = 3,
  kKindCreateTable = 4,
  kKindCreateView = 5,
  kKindCreateIndex = 6,
  kKindDropTable = 7,
  kKindDropView = 8,
  kKindDropIndex = 9,
  kKindUpdate = 10,
  kKindCreateCollection = 11,
  kKindDropCollection = 12,
  kKindGrant = 13,
  kKindRevoke = 14,
  kKindExtensionCall = 15,
  kKindTablesQualifiers = 16,
  kKindTablesOwners = 17,
  kKindTablesTables = 18,
  kKindTablesTypes = 19,
  kKindColumns = 20,
  kKindStatistics = 21,
  kKindTablePrivileges = 22,
  kKindColumnPrivileges = 23,
  kKindSpecialColumns = 24,
  kKindPrimaryKeys = 25,
  kKindForeignKeys = 26,
  kKindProcedures = 27,
  kKindProcedureColumns = 28,
  kKindGetTypeInfo = 29,
  kKindAlterTable = 30,
  kKindUnused = 31,
  kKindCall = 32,
};
