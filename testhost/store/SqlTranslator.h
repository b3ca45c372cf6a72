// Translation of the host's SQL into the SQLite SQL that runs it. Host names (LIB.FILE,
// LIB/FILE, unqualified files in the default library) become the storage tables, host scalar
// functions and special registers become the host's SQLite functions, and everything a
// requester writes passes through a tokenizer, so a text can only name what the host defines.
// The translation also reports the files a statement uses and the types of its result columns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testhost/data/HostTypes.h"
#include "testhost/store/HostDatabase.h"

namespace testhost {

enum class StatementKind { Query, Insert, Update, Delete, Grant, Revoke, DeclareCursor, NotSupported };

struct SqlToken {
  enum class Kind { Identifier, Delimited, String, Hex, Number, Operator, Parameter } kind;
  std::string text;  // identifiers upper-cased; strings without their quotes
};

// Splits a host SQL text into tokens; throws CSqlError (-104) at an unterminated literal or a
// character the host does not accept.
std::vector<SqlToken> TokenizeHostSql(std::string_view text);

struct SessionNames {
  std::string user;            // the signed-on user: USER, and the authority checks
  std::string defaultLibrary;  // where unqualified file names resolve
  std::string rdbName;         // CURRENT SERVER
};

struct FileUse {
  const HostFile* file = nullptr;
  bool read = false, add = false, update = false, del = false;
};

struct ResultColumnType {
  HostColumnType type;
  bool nullable = true;
  std::string name;     // empty when the column has no name of its own
  const HostColumn* origin = nullptr;
};

struct TranslatedStatement {
  StatementKind kind = StatementKind::NotSupported;
  std::string sql;                 // SQLite text (queries and data changes)
  std::vector<FileUse> files;      // every file the statement names
  // For queries: the type of each item of the outermost select list ('*' items expand to
  // their files' columns); items whose type cannot be told are left out (nullopt).
  std::vector<std::optional<ResultColumnType>> selectTypes;
  bool selectTypesComplete = false;
  bool outerJoin = false;  // an outer join can make any column null
  // GRANT and REVOKE
  std::vector<std::string> privileges;  // SELECT, INSERT, UPDATE, DELETE, ALL, EXECUTE
  ObjectType objectType = ObjectType::File;
  std::vector<std::pair<std::string, std::string>> objects;  // library, name
  std::vector<std::string> grantees;
  bool withGrantOption = false;
};

// Translates one statement. Throws CSqlError: -104 syntax, -204 a file, library or function
// that does not exist, -84 a statement the host does not run dynamically.
TranslatedStatement TranslateHostSql(std::string_view text, const SessionNames& names, const CHostDatabase& db);

}  // namespace testhost
