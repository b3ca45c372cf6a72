/*
 * Stores libraries, files, authorities and packages in one SQLite database and mirrors their
 * descriptions in memory. The constructor opens the connection, creates missing tables and loads
 * the mirror, from which the Find methods and lists then answer without touching SQLite. Changes
 * go to SQLite first and reach the mirror once the statements have succeeded. Changes of several
 * steps use savepoints, which also work inside a savepoint of the caller. The connection is opened
 * without SQLite's own locking, so callers on several threads must hold the mutex that Mutex()
 * gives.
 */
#include "testhost/store/HostDatabase.h"

#include <algorithm>
#include <stdexcept>

#include "testhost/store/SqlError.h"

namespace testhost {
namespace {

// Accepts DONE and ROW as well as OK, so it serves prepare and step alike. Call it directly after
// the SQLite call it judges, because sqlite3_errmsg speaks of the latest call on the connection.
void Check(sqlite3* db, int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Throws on an SQL error, so callers can bind and step the result without testing it.
SqliteStatement Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  Check(db, sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &s, nullptr), "prepare");
  return SqliteStatement(s);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as the result of Name() may be
// gone before the step. The length is passed because a string_view need not end in a zero byte.
void BindText(sqlite3_stmt* s, int i, std::string_view t) {
  sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

// NULL reads as an empty string. The byte count is asked for after the text, as SQLite advises,
// since fetching the text may convert the value and change its size.
std::string ColumnText(sqlite3_stmt* s, int i) {
  auto p = sqlite3_column_text(s, i);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(s, i)))
           : std::string();
}

// Takes capitals, digits and _ # $ @, with no digit in front: "A1" passes, "1A" and "a1" do not. A
// "/" is refused too, which keeps the joined names of StorageTableName and Key unambiguous.
bool ValidName(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '#' || c == '$' || c == '@';
    if (!ok) return false;
  }
  return !(name[0] >= '0' && name[0] <= '9');
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The CHECK constraint that keeps a column's values in its host type.
std::string ColumnCheck(const HostColumn& c) {
  std::string q = QuoteIdentifier(c.name);
  const HostColumnType& t = c.type;
  std::string cond;
  switch (t.type) {
    // SQLite's length() counts characters of a text, not bytes, as the check in BindValue does.
    case HostType::Char:
    case HostType::Varchar:
      cond = "length(" + q + ") <= " + std::to_string(t.length);
      break;
    case HostType::Decimal:
    // HOST_FITS_DECIMAL and HOST_VALID_DATETIME are not SQLite built-ins. A connection that lacks
    // them cannot insert into these tables.
    case HostType::Numeric:
      cond = "HOST_FITS_DECIMAL(" + q + ", " + std::to_string(t.precision) + ", " + std::to_string(t.scale) + ")";
      break;
    // SQLite lets a column hold any storage class, so the range alone would let 1.5 through. The
    // typeof test stops it.
    case HostType::Smallint: cond = q + " BETWEEN -32768 AND 32767 AND typeof(" + q + ") = 'integer'"; break;
    case HostType::Integer:
      cond = q + " BETWEEN -2147483648 AND 2147483647 AND typeof(" + q + ") = 'integer'";
      break;
    case HostType::Float: cond = "typeof(" + q + ") IN ('real', 'integer')"; break;
    case HostType::Date: cond = "HOST_VALID_DATETIME('DATE', " + q + ")"; break;
    case HostType::Time: cond = "HOST_VALID_DATETIME('TIME', " + q + ")"; break;
    case HostType::Timestamp: cond = "HOST_VALID_DATETIME('TIMESTAMP', " + q + ")"; break;
  }
  // NULL passes here in any case. Whether a column may be null is settled by the separate NOT NULL
  // constraint in CreateFile.
  return "CONSTRAINT " + QuoteIdentifier("CHECK_" + c.name) + " CHECK (" + q + " IS NULL OR (" + cond + "))";
}

}  // namespace

// Compares the name exactly, case included. The pointer refers into columns and lasts only until
// that vector changes.
const HostColumn* HostFile::FindColumn(std::string_view column) const {
  for (const auto& c : columns)
    if (c.name == column) return &c;
  return nullptr;
}

// These words are stored in host_authority and read back by LoadCatalog, and DropFile spells out
// 'FILE' in its SQL. Changing one here would cut existing rows off from their objects.
const char* ObjectTypeName(ObjectType type) {
  switch (type) {
    case ObjectType::Library: return "LIB";
    case ObjectType::File: return "FILE";
    case ObjectType::Package: return "SQLPKG";
  }
  return "";
}

// Each host file is one SQLite table whose name holds both parts: BENCH and ROWS8 give
// "BENCH/ROWS8", quotes included.
std::string StorageTableName(std::string_view library, std::string_view file) {
  return QuoteIdentifier(std::string(library) + "/" + std::string(file));
}

// A quote inside the name is doubled, as SQL asks, so A"B becomes "A""B".
std::string QuoteIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// The order of the steps counts: settings and functions come before any statement that depends on
// them, and the tables must exist before LoadCatalog selects from them.
CHostDatabase::CHostDatabase(const std::string& path, std::uint16_t ccsid)
    : codePage_(CHostCodePage::ForCcsid(ccsid)) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  // Taken over before the result is tested, because SQLite usually returns a handle even when
  // opening fails, and that handle has to be closed too.
  db_.reset(db);
  if (rc != SQLITE_OK) throw std::runtime_error("cannot open host database " + path + ": " + sqlite3_errstr(rc));
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  // A double-quoted name is always a name, never a string.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  // With the schema untrusted, SQLite refuses functions in CHECK constraints unless they are
  // registered as innocuous. The HOST_ functions used by ColumnCheck need that flag.
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  RegisterHostFunctions(db, *codePage_);
  // SQLite's LIKE ignores the case of ASCII letters by default.
  Exec("PRAGMA case_sensitive_like = ON");
  Exec("PRAGMA foreign_keys = OFF");
  CreateCatalogTables();
  LoadCatalog();
}

CHostDatabase::~CHostDatabase() = default;

// Runs all statements in the text, which CreateCatalogTables relies on. It takes no parameters, so
// names must be quoted by the caller.
void CHostDatabase::Exec(const std::string& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    // The message is copied before it is freed, since SQLite allocated it and only sqlite3_free
    // may release it.
    std::string msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw std::runtime_error("host storage: " + msg);
  }
}

// An existing store keeps its tables and rows. A column added to this text would therefore not
// appear in a store made earlier, where the old table stays as it is.
void CHostDatabase::CreateCatalogTables() {
  Exec(R"(
    CREATE TABLE IF NOT EXISTS host_library (name TEXT PRIMARY KEY, text TEXT NOT NULL, owner TEXT NOT NULL);
    CREATE TABLE IF NOT EXISTS host_file (library TEXT NOT NULL, name TEXT NOT NULL, text TEXT NOT NULL,
      owner TEXT NOT NULL, unique_key INTEGER NOT NULL, PRIMARY KEY (library, name));
    CREATE TABLE IF NOT EXISTS host_column (library TEXT NOT NULL, file TEXT NOT NULL, ordinal INTEGER NOT NULL,
      name TEXT NOT NULL, type TEXT NOT NULL, nullable INTEGER NOT NULL, heading TEXT NOT NULL, text TEXT NOT NULL,
      PRIMARY KEY (library, file, ordinal));
    CREATE TABLE IF NOT EXISTS host_key (library TEXT NOT NULL, file TEXT NOT NULL, position INTEGER NOT NULL,
      column TEXT NOT NULL, descending INTEGER NOT NULL, PRIMARY KEY (library, file, position));
    CREATE TABLE IF NOT EXISTS host_authority (type TEXT NOT NULL, library TEXT NOT NULL, object TEXT NOT NULL,
      user TEXT NOT NULL, rd INTEGER NOT NULL, ad INTEGER NOT NULL, up INTEGER NOT NULL, dl INTEGER NOT NULL,
      grant_option INTEGER NOT NULL, PRIMARY KEY (type, library, object, user));
    CREATE TABLE IF NOT EXISTS host_package (collection TEXT NOT NULL, name TEXT NOT NULL, token BLOB NOT NULL,
      owner TEXT NOT NULL, isolation INTEGER NOT NULL, default_collection TEXT NOT NULL, title TEXT NOT NULL,
      max_section INTEGER NOT NULL, PRIMARY KEY (collection, name));
    CREATE TABLE IF NOT EXISTS host_package_statement (collection TEXT NOT NULL, name TEXT NOT NULL,
      section INTEGER NOT NULL, text TEXT NOT NULL, PRIMARY KEY (collection, name, section));
  )");
}

// ValidName allows no "/" in library and file names, so two different pairs of them cannot give
// the same key.
std::string CHostDatabase::Key(std::string_view a, std::string_view b) const {
  return std::string(a) + "/" + std::string(b);
}

// Rebuilds the mirror from the tables. Files are read before columns and keys, and packages before
// statements, because the later rows are attached to entries that must already be there. A row
// whose parent is not found is passed over.
void CHostDatabase::LoadCatalog() {
  sqlite3* db = db_.get();
  for (auto s = Prepare(db, "SELECT name, text, owner FROM host_library"); sqlite3_step(s.get()) == SQLITE_ROW;) {
    HostLibrary l{ColumnText(s.get(), 0), ColumnText(s.get(), 1), ColumnText(s.get(), 2)};
    libraries_[l.name] = l;
  }
  for (auto s = Prepare(db, "SELECT library, name, text, owner, unique_key FROM host_file");
       sqlite3_step(s.get()) == SQLITE_ROW;) {
    HostFile f;
    f.library = ColumnText(s.get(), 0);
    f.name = ColumnText(s.get(), 1);
    f.text = ColumnText(s.get(), 2);
    f.owner = ColumnText(s.get(), 3);
    f.uniqueKey = sqlite3_column_int(s.get(), 4) != 0;
    files_[Key(f.library, f.name)] = f;
  }
  // The ordinal fixes the order of the columns vector, and InsertRows binds values by position in
  // it.
  for (auto s = Prepare(db, "SELECT library, file, name, type, nullable, heading, text FROM host_column "
                            "ORDER BY library, file, ordinal");
       sqlite3_step(s.get()) == SQLITE_ROW;) {
    auto it = files_.find(Key(ColumnText(s.get(), 0), ColumnText(s.get(), 1)));
    if (it == files_.end()) continue;
    // The type was stored as the text that Name() gives. Text that cannot be parsed stops the
    // store from opening, since the file could not be described without it.
    auto type = HostColumnType::Parse(ColumnText(s.get(), 3));
    if (!type) throw std::runtime_error("host storage: bad column type " + ColumnText(s.get(), 3));
    it->second.columns.push_back(
        {ColumnText(s.get(), 2), *type, sqlite3_column_int(s.get(), 4) != 0, ColumnText(s.get(), 5), ColumnText(s.get(), 6)});
  }
  for (auto s = Prepare(db, "SELECT library, file, column, descending FROM host_key ORDER BY library, file, position");
       sqlite3_step(s.get()) == SQLITE_ROW;) {
    auto it = files_.find(Key(ColumnText(s.get(), 0), ColumnText(s.get(), 1)));
    if (it != files_.end()) it->second.key.push_back({ColumnText(s.get(), 2), sqlite3_column_int(s.get(), 3) != 0});
  }
  for (auto s = Prepare(db, "SELECT type, library, object, user, rd, ad, up, dl, grant_option FROM host_authority");
       sqlite3_step(s.get()) == SQLITE_ROW;) {
    HostAuthority a;
    std::string type = ColumnText(s.get(), 0);
    // Reverses ObjectTypeName. A text that is neither "LIB" nor "SQLPKG" counts as a file.
    a.type = type == "LIB" ? ObjectType::Library : type == "SQLPKG" ? ObjectType::Package : ObjectType::File;
    a.library = ColumnText(s.get(), 1);
    a.object = ColumnText(s.get(), 2);
    a.user = ColumnText(s.get(), 3);
    a.authority = {sqlite3_column_int(s.get(), 4) != 0, sqlite3_column_int(s.get(), 5) != 0,
                   sqlite3_column_int(s.get(), 6) != 0, sqlite3_column_int(s.get(), 7) != 0,
                   sqlite3_column_int(s.get(), 8) != 0};
    authorities_.push_back(a);
  }
  for (auto s = Prepare(db, "SELECT collection, name, token, owner, isolation, default_collection, title, "
                            "max_section FROM host_package");
       sqlite3_step(s.get()) == SQLITE_ROW;) {
    HostPackage p;
    p.collection = ColumnText(s.get(), 0);
    p.name = ColumnText(s.get(), 1);
    // For a blob of no bytes SQLite returns a null pointer and a size of 0, which leaves the token
    // empty.
    auto blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(s.get(), 2));
    p.consistencyToken.assign(blob, blob + sqlite3_column_bytes(s.get(), 2));
    p.owner = ColumnText(s.get(), 3);
    p.isolation = static_cast<std::uint16_t>(sqlite3_column_int(s.get(), 4));
    p.defaultCollection = ColumnText(s.get(), 5);
    p.title = ColumnText(s.get(), 6);
    p.maxSection = static_cast<std::uint16_t>(sqlite3_column_int(s.get(), 7));
    packages_[Key(p.collection, p.name)] = p;
  }
  for (auto s = Prepare(db, "SELECT collection, name, section, text FROM host_package_statement ORDER BY section");
       sqlite3_step(s.get()) == SQLITE_ROW;) {
    auto it = packages_.find(Key(ColumnText(s.get(), 0), ColumnText(s.get(), 1)));
    if (it == packages_.end()) continue;
    auto n = static_cast<std::size_t>(sqlite3_column_int(s.get(), 2));
    // Sections count from 1, so 0 would wrap around in n - 1. A negative number turns into a huge
    // one in the cast and is caught by the upper bound, which also limits the resize below.
    if (n == 0 || n > 32767) continue;
    // Numbers missing in between stay as empty texts: with rows for 1 and 4 alone, sections 2 and
    // 3 are empty.
    if (it->second.sections.size() < n) it->second.sections.resize(n);
    it->second.sections[n - 1] = ColumnText(s.get(), 3);
  }
}

// A malformed name is the caller's mistake and throws invalid_argument, while a name already taken
// gives an SQL error that can be reported as such. The limit is ten characters, tighter than that
// of ValidName.
void CHostDatabase::CreateLibrary(const HostLibrary& library) {
  if (!ValidName(library.name) || library.name.size() > 10) throw std::invalid_argument("bad library name " + library.name);
  if (libraries_.count(library.name)) throw CSqlError(-601, "42710", {library.name, "QSYS", "LIB"});
  auto s = Prepare(db_.get(), "INSERT INTO host_library (name, text, owner) VALUES (?, ?, ?)");
  BindText(s.get(), 1, library.name);
  BindText(s.get(), 2, library.text);
  BindText(s.get(), 3, library.owner);
  Check(db_.get(), sqlite3_step(s.get()), "create library");
  libraries_[library.name] = library;
}

// Creates the SQLite table, its index and the describing rows as one unit. Names, duplicates and
// key columns are checked before the first write, so a refused definition leaves the database
// untouched.
void CHostDatabase::CreateFile(const HostFile& file) {
  if (!libraries_.count(file.library)) throw sqlcodes::NotFound(file.library, "QSYS", "LIB");
  if (!ValidName(file.name) || file.name.size() > 10) throw std::invalid_argument("bad file name " + file.name);
  if (files_.count(Key(file.library, file.name))) throw CSqlError(-601, "42710", {file.name, file.library, "FILE"});
  if (file.columns.empty()) throw std::invalid_argument("a file needs columns");
  std::string ddl = "CREATE TABLE " + StorageTableName(file.library, file.name) + " (";
  for (std::size_t i = 0; i < file.columns.size(); ++i) {
    const HostColumn& c = file.columns[i];
    if (!ValidName(c.name) || c.name.size() > 30) throw std::invalid_argument("bad column name " + c.name);
    // Compares with the columns already passed, which finds each duplicate pair once.
    for (std::size_t j = 0; j < i; ++j)
      if (file.columns[j].name == c.name) throw std::invalid_argument("duplicate column " + c.name);
    if (i) ddl += ", ";
    ddl += QuoteIdentifier(c.name) + " " + c.type.Name();
    // RTRIM ignores trailing blanks when comparing, so 'AB' equals 'AB  ' in conditions and in the
    // unique key.
    if (c.type.IsText()) ddl += " COLLATE RTRIM";
    if (!c.nullable) ddl += " CONSTRAINT " + QuoteIdentifier("NOTNULL_" + c.name) + " NOT NULL";
    ddl += " " + ColumnCheck(c);
  }
  for (const auto& k : file.key)
    if (!file.FindColumn(k.column)) throw std::invalid_argument("unknown key column " + k.column);
  // uniqueKey has an effect only together with key fields. A file flagged unique without any gets
  // no constraint.
  if (!file.key.empty() && file.uniqueKey) {
    ddl += ", CONSTRAINT \"KEY\" UNIQUE (";
    for (std::size_t i = 0; i < file.key.size(); ++i) ddl += (i ? ", " : "") + QuoteIdentifier(file.key[i].column);
    ddl += ")";
  }
  ddl += ")";
  // SQLite rolls back CREATE TABLE like any other change, so the savepoint covers the table as
  // well as the rows about it.
  Exec("SAVEPOINT create_file");
  try {
    Exec(ddl);
    if (!file.key.empty()) {
      // Made for unique keys too, because the constraint above leaves out the descending
      // directions. Indexes and tables share one set of names in SQLite, and the added "/KEY"
      // keeps this one apart from the table.
      std::string index = "CREATE INDEX " + QuoteIdentifier(file.library + "/" + file.name + "/KEY") + " ON " +
                          StorageTableName(file.library, file.name) + " (";
      for (std::size_t i = 0; i < file.key.size(); ++i)
        index += (i ? ", " : "") + QuoteIdentifier(file.key[i].column) + (file.key[i].descending ? " DESC" : "");
      Exec(index + ")");
    }
    auto f = Prepare(db_.get(), "INSERT INTO host_file (library, name, text, owner, unique_key) VALUES (?, ?, ?, ?, ?)");
    BindText(f.get(), 1, file.library);
    BindText(f.get(), 2, file.name);
    BindText(f.get(), 3, file.text);
    BindText(f.get(), 4, file.owner);
    sqlite3_bind_int(f.get(), 5, file.uniqueKey ? 1 : 0);
    Check(db_.get(), sqlite3_step(f.get()), "create file");
    auto c = Prepare(db_.get(), "INSERT INTO host_column (library, file, ordinal, name, type, nullable, heading, text) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (std::size_t i = 0; i < file.columns.size(); ++i) {
      const HostColumn& col = file.columns[i];
      // A statement that has been stepped must be reset before it takes new values, otherwise the
      // bind calls are refused.
      sqlite3_reset(c.get());
      BindText(c.get(), 1, file.library);
      BindText(c.get(), 2, file.name);
      // Counts from 1, and LoadCatalog sorts by it to restore the column order.
      sqlite3_bind_int(c.get(), 3, static_cast<int>(i + 1));
      BindText(c.get(), 4, col.name);
      BindText(c.get(), 5, col.type.Name());
      sqlite3_bind_int(c.get(), 6, col.nullable ? 1 : 0);
      BindText(c.get(), 7, col.heading);
      BindText(c.get(), 8, col.text);
      Check(db_.get(), sqlite3_step(c.get()), "create column");
    }
    auto k = Prepare(db_.get(), "INSERT INTO host_key (library, file, position, column, descending) VALUES (?, ?, ?, ?, ?)");
    for (std::size_t i = 0; i < file.key.size(); ++i) {
      sqlite3_reset(k.get());
      BindText(k.get(), 1, file.library);
      BindText(k.get(), 2, file.name);
      sqlite3_bind_int(k.get(), 3, static_cast<int>(i + 1));
      BindText(k.get(), 4, file.key[i].column);
      sqlite3_bind_int(k.get(), 5, file.key[i].descending ? 1 : 0);
      Check(db_.get(), sqlite3_step(k.get()), "create key");
    }
    Exec("RELEASE create_file");
  } catch (...) {
    // ROLLBACK TO undoes the changes but leaves the savepoint open. The RELEASE after it closes
    // it, so that the caller's own savepoint or transaction is the current one again.
    Exec("ROLLBACK TO create_file");
    Exec("RELEASE create_file");
    throw;
  }
  // Done after the release, so a failed creation leaves no entry in memory.
  files_[Key(file.library, file.name)] = file;
}

// Removes the table, its describing rows and the authorities granted on it. Pointers to this file
// from FindFile or Files are invalid afterwards.
void CHostDatabase::DropFile(std::string_view library, std::string_view name) {
  if (!files_.count(Key(library, name))) throw sqlcodes::NotFound(std::string(name), std::string(library), "FILE");
  Exec("SAVEPOINT drop_file");
  try {
    Exec("DROP TABLE " + StorageTableName(library, name));
    // All four conditions take the library first and the file second, which lets one loop bind
    // them.
    for (const char* table : {"host_file WHERE library = ? AND name = ?", "host_column WHERE library = ? AND file = ?",
                              "host_key WHERE library = ? AND file = ?",
                              "host_authority WHERE type = 'FILE' AND library = ? AND object = ?"}) {
      auto s = Prepare(db_.get(), std::string("DELETE FROM ") + table);
      BindText(s.get(), 1, library);
      BindText(s.get(), 2, name);
      Check(db_.get(), sqlite3_step(s.get()), "drop file");
    }
    Exec("RELEASE drop_file");
  } catch (...) {
    Exec("ROLLBACK TO drop_file");
    Exec("RELEASE drop_file");
    throw;
  }
  files_.erase(Key(library, name));
  std::erase_if(authorities_, [&](const HostAuthority& a) {
    return a.type == ObjectType::File && a.library == library && a.object == name;
  });
}

// Replaces the rights a user already has on the object instead of adding to them. The table's
// primary key and the search below both go by type, library, object and user, so each combination
// has one entry on either side.
void CHostDatabase::SetAuthority(const HostAuthority& a) {
  auto s = Prepare(db_.get(), "INSERT OR REPLACE INTO host_authority (type, library, object, user, rd, ad, up, dl, "
                              "grant_option) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  BindText(s.get(), 1, ObjectTypeName(a.type));
  BindText(s.get(), 2, a.library);
  BindText(s.get(), 3, a.object);
  BindText(s.get(), 4, a.user);
  sqlite3_bind_int(s.get(), 5, a.authority.read);
  sqlite3_bind_int(s.get(), 6, a.authority.add);
  sqlite3_bind_int(s.get(), 7, a.authority.update);
  sqlite3_bind_int(s.get(), 8, a.authority.del);
  sqlite3_bind_int(s.get(), 9, a.authority.grantOption);
  Check(db_.get(), sqlite3_step(s.get()), "set authority");
  auto it = std::find_if(authorities_.begin(), authorities_.end(), [&](const HostAuthority& x) {
    return x.type == a.type && x.library == a.library && x.object == a.object && x.user == a.user;
  });
  if (it != authorities_.end()) *it = a;
  else authorities_.push_back(a);
}

// Removing an authority that was never granted is no error: the DELETE and erase_if simply match
// nothing.
void CHostDatabase::RemoveAuthority(ObjectType type, const std::string& library, const std::string& object,
                                    const std::string& user) {
  auto s = Prepare(db_.get(), "DELETE FROM host_authority WHERE type = ? AND library = ? AND object = ? AND user = ?");
  BindText(s.get(), 1, ObjectTypeName(type));
  BindText(s.get(), 2, library);
  BindText(s.get(), 3, object);
  BindText(s.get(), 4, user);
  Check(db_.get(), sqlite3_step(s.get()), "remove authority");
  std::erase_if(authorities_, [&](const HostAuthority& x) {
    return x.type == type && x.library == library && x.object == object && x.user == user;
  });
}

const HostLibrary* CHostDatabase::FindLibrary(std::string_view name) const {
  auto it = libraries_.find(std::string(name));
  return it == libraries_.end() ? nullptr : &it->second;
}

// Returns null for an unknown file. The pointer refers to the entry in the map, so it must not be
// kept past a DropFile of that file.
const HostFile* CHostDatabase::FindFile(std::string_view library, std::string_view name) const {
  auto it = files_.find(Key(library, name));
  return it == files_.end() ? nullptr : &it->second;
}

std::vector<HostLibrary> CHostDatabase::Libraries() const {
  std::vector<HostLibrary> out;
  for (const auto& [name, l] : libraries_) out.push_back(l);
  return out;
}

// Hands out pointers into the map, not copies, with the same limit on their life as FindFile.
std::vector<const HostFile*> CHostDatabase::Files(std::string_view library) const {
  std::vector<const HostFile*> out;
  for (const auto& [key, f] : files_)
    if (f.library == library) out.push_back(&f);
  return out;
}

std::vector<HostAuthority> CHostDatabase::Authorities() const { return authorities_; }

// The owner has all rights. Otherwise the user's own entry decides, then the public one, and with
// neither there are none. Entries are not combined: if the public may read and the user's own
// entry grants only add, that user may not read.
Authority CHostDatabase::EffectiveAuthority(ObjectType type, std::string_view library, std::string_view object,
                                            std::string_view user) const {
  std::string owner;
  if (type == ObjectType::Library) {
    if (auto l = FindLibrary(library)) owner = l->owner;
  } else if (type == ObjectType::File) {
    if (auto f = FindFile(library, object)) owner = f->owner;
  } else if (auto p = FindPackage(library, object)) {
    owner = p->owner;
  }
  // An unknown object leaves the owner empty. Without the first test, an empty user name would
  // match it and gain all rights.
  if (!owner.empty() && owner == user) return Authority::All();
  std::optional<Authority> own, pub;
  for (const auto& a : authorities_) {
    if (a.type != type || a.library != library || a.object != object) continue;
    if (a.user == user) own = a.authority;
    else if (a.user == kPublicUser) pub = a.authority;
  }
  return own ? *own : pub ? *pub : Authority{};
}

// Converts a value to the host type of its column and binds it at the 1-based position i. A value
// that does not fit throws an SQL error naming the column, before SQLite's own constraints see it.
void CHostDatabase::BindValue(sqlite3_stmt* s, int i, const HostColumn& c, const HostValue& v, const HostFile& file) {
  if (std::holds_alternative<std::monostate>(v)) {
    if (!c.nullable) throw sqlcodes::NullNotAllowed(c.name);
    sqlite3_bind_null(s, i);
    return;
  }
  const HostColumnType& t = c.type;
  // A double turns into text with six decimals, so 1.5 becomes "1.500000".
  auto asText = [&]() -> std::string {
    if (auto p = std::get_if<std::string>(&v)) return *p;
    if (auto p = std::get_if<std::int64_t>(&v)) return std::to_string(*p);
    return std::to_string(std::get<double>(v));
  };
  switch (t.type) {
    case HostType::Char:
    case HostType::Varchar: {
      // CHAR drops trailing blanks before the length is tested, so 'AB  ' fits CHAR(2). VARCHAR
      // keeps them, and the same text is too long for VARCHAR(2).
      std::string text = t.type == HostType::Char ? TrimRight(asText()) : asText();
      if (Utf8Length(text) > t.length) throw sqlcodes::ValueTooLong(c.name);
      BindText(s, i, text);
      return;
    }
    case HostType::Decimal:
    case HostType::Numeric: {
      std::optional<DecimalDigits> d;
      if (auto p = std::get_if<std::int64_t>(&v)) d = DecimalFromInteger(*p, t.precision, t.scale);
      else if (auto q = std::get_if<double>(&v)) d = DecimalFromDouble(*q, t.precision, t.scale);
      else d = DecimalFromText(std::get<std::string>(v), t.precision, t.scale);
      if (!d) throw sqlcodes::Conversion(c.name);
      std::string text = DecimalText(*d, t.scale);
      // A whole number of up to 18 digits fits 64 bits, so NUMERIC(9,0) is bound as an integer.
      // With a scale, as in DECIMAL(11,2), the value is bound as a double.
      if (t.scale == 0 && t.precision <= 18) sqlite3_bind_int64(s, i, std::stoll(text));
      else sqlite3_bind_double(s, i, std::stod(text));
      return;
    }
    case HostType::Smallint:
    case HostType::Integer: {
      std::int64_t n = 0;
      if (auto p = std::get_if<std::int64_t>(&v)) n = *p;
      else if (auto q = std::get_if<double>(&v)) n = static_cast<std::int64_t>(*q);
      else {
        try {
          n = std::stoll(std::get<std::string>(v));
        } catch (...) {
          throw sqlcodes::Conversion(c.name);
        }
      }
      std::int64_t limit = t.type == HostType::Smallint ? 32767 : 2147483647;
      // The negative side reaches one further, so SMALLINT takes -32768 to 32767.
      if (n > limit || n < -limit - 1) throw sqlcodes::Conversion(c.name);
      sqlite3_bind_int64(s, i, n);
      return;
    }
    case HostType::Float: {
      double d = 0;
      if (auto p = std::get_if<std::int64_t>(&v)) d = static_cast<double>(*p);
      else if (auto q = std::get_if<double>(&v)) d = *q;
      else {
        try {
          d = std::stod(std::get<std::string>(v));
        } catch (...) {
          throw sqlcodes::Conversion(c.name);
        }
      }
      // A four-byte FLOAT is rounded to single precision first, so the stored value is one that
      // such a field can hold.
      sqlite3_bind_double(s, i, t.length == 4 ? static_cast<double>(static_cast<float>(d)) : d);
      return;
    }
    case HostType::Date:
    case HostType::Time:
    case HostType::Timestamp: {
      // The stored text is the normalized form, which gives the column one spelling for equal
      // values.
      auto n = NormalizeDateTime(t.type, asText());
      if (!n) throw sqlcodes::DateTimeValue(c.name);
      BindText(s, i, *n);
      return;
    }
  }
  (void)file;
}

// Each call prepares a statement and opens a savepoint for its single row. For many rows, one call
// of InsertRows is cheaper.
void CHostDatabase::InsertRow(std::string_view library, std::string_view file, const std::vector<HostValue>& values) {
  InsertRows(library, file, 1, [&](std::size_t, std::vector<HostValue>& row) { row = values; });
}

// Inserts count rows or none. fill receives the row number from 0 and an empty vector, and must
// leave exactly one value for each column in it, in file order. With a count of 0 it is not
// called.
void CHostDatabase::InsertRows(std::string_view library, std::string_view file, std::size_t count,
                               const std::function<void(std::size_t, std::vector<HostValue>&)>& fill) {
  const HostFile* f = FindFile(library, file);
  if (!f) throw sqlcodes::NotFound(std::string(file), std::string(library), "FILE");
  std::string sql = "INSERT INTO " + StorageTableName(library, file) + " VALUES (";
  // No column names are given, so the values follow the order in which CreateFile declared the
  // columns.
  for (std::size_t i = 0; i < f->columns.size(); ++i) sql += i ? ", ?" : "?";
  auto s = Prepare(db_.get(), sql + ")");
  Exec("SAVEPOINT insert_rows");
  try {
    std::vector<HostValue> row;
    for (std::size_t r = 0; r < count; ++r) {
      // The vector is reused from row to row to spare allocations, so the values of the last row
      // have to go first.
      row.clear();
      fill(r, row);
      if (row.size() != f->columns.size()) throw std::invalid_argument("row has the wrong number of values");
      sqlite3_reset(s.get());
      for (std::size_t i = 0; i < row.size(); ++i) BindValue(s.get(), static_cast<int>(i + 1), f->columns[i], row[i], *f);
      int rc = sqlite3_step(s.get());
      // BindValue has already refused nulls and values outside their type, so a constraint that
      // still fails is reported as a duplicate key.
      if (rc == SQLITE_CONSTRAINT) throw sqlcodes::DuplicateKey(f->name, f->library);
      Check(db_.get(), rc, "insert");
    }
    Exec("RELEASE insert_rows");
  } catch (...) {
    Exec("ROLLBACK TO insert_rows");
    Exec("RELEASE insert_rows");
    throw;
  }
}

// Returns null for an unknown package. StorePackage under the same name overwrites the entry the
// pointer refers to.
const HostPackage* CHostDatabase::FindPackage(std::string_view collection, std::string_view name) const {
  auto it = packages_.find(Key(collection, name));
  return it == packages_.end() ? nullptr : &it->second;
}

// Stores a package or replaces the one of the same collection and name. Its old statements are
// deleted first: if five sections were replaced by three, sections 4 and 5 would otherwise live on
// and return with the next LoadCatalog.
void CHostDatabase::StorePackage(const HostPackage& p) {
  Exec("SAVEPOINT store_package");
  try {
    auto d = Prepare(db_.get(), "DELETE FROM host_package_statement WHERE collection = ? AND name = ?");
    BindText(d.get(), 1, p.collection);
    BindText(d.get(), 2, p.name);
    Check(db_.get(), sqlite3_step(d.get()), "store package");
    auto s = Prepare(db_.get(), "INSERT OR REPLACE INTO host_package (collection, name, token, owner, isolation, "
                                "default_collection, title, max_section) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    BindText(s.get(), 1, p.collection);
    BindText(s.get(), 2, p.name);
    sqlite3_bind_blob(s.get(), 3, p.consistencyToken.data(), static_cast<int>(p.consistencyToken.size()), SQLITE_TRANSIENT);
    BindText(s.get(), 4, p.owner);
    sqlite3_bind_int(s.get(), 5, p.isolation);
    BindText(s.get(), 6, p.defaultCollection);
    BindText(s.get(), 7, p.title);
    sqlite3_bind_int(s.get(), 8, p.maxSection);
    Check(db_.get(), sqlite3_step(s.get()), "store package");
    auto t = Prepare(db_.get(), "INSERT INTO host_package_statement (collection, name, section, text) VALUES (?, ?, ?, ?)");
    for (std::size_t i = 0; i < p.sections.size(); ++i) {
      sqlite3_reset(t.get());
      BindText(t.get(), 1, p.collection);
      BindText(t.get(), 2, p.name);
      // Element 0 is stored as section 1, and LoadCatalog takes the 1 off again.
      sqlite3_bind_int(t.get(), 3, static_cast<int>(i + 1));
      BindText(t.get(), 4, p.sections[i]);
      Check(db_.get(), sqlite3_step(t.get()), "store package");
    }
    Exec("RELEASE store_package");
  } catch (...) {
    Exec("ROLLBACK TO store_package");
    Exec("RELEASE store_package");
    throw;
  }
  packages_[Key(p.collection, p.name)] = p;
}

// Returns false, with nothing written, when the package is not known.
bool CHostDatabase::DropPackage(std::string_view collection, std::string_view name) {
  auto it = packages_.find(Key(collection, name));
  if (it == packages_.end()) return false;
  for (const char* sql : {"DELETE FROM host_package_statement WHERE collection = ? AND name = ?",
                          "DELETE FROM host_package WHERE collection = ? AND name = ?"}) {
    auto d = Prepare(db_.get(), sql);
    BindText(d.get(), 1, std::string(collection));
    BindText(d.get(), 2, std::string(name));
    Check(db_.get(), sqlite3_step(d.get()), "drop package");
  }
  // Follows both deletes, so an SQL error leaves the package in memory.
  packages_.erase(it);
  return true;
}

// Copies each package with all its statement texts. To look at a single one, FindPackage avoids
// that.
std::vector<HostPackage> CHostDatabase::Packages() const {
  std::vector<HostPackage> out;
  for (const auto& [k, p] : packages_) out.push_back(p);
  return out;
}

}  // namespace testhost
