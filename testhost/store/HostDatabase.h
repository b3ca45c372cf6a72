// The host's storage: one SQLite database (a file, or in memory) holding the schema records of
// HostSchema.h and one SQLite table per host file, named "LIBRARY/FILE". Character columns
// keep UTF-8 text without trailing blanks and compare as the host does (blank-padded);
// decimals keep their numeric value; dates and times keep the host's ISO texts.
//
// Not thread-safe by itself: every user holds Mutex() while it touches the database.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testhost/data/HostCodePage.h"
#include "testhost/store/HostSchema.h"

namespace testhost {

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct SqliteFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

// The SQLite table of a host file.
std::string StorageTableName(std::string_view library, std::string_view file);
std::string QuoteIdentifier(std::string_view name);

class CHostDatabase {
 public:
  // path ":memory:" gives an in-memory database. Throws std::runtime_error when it cannot be opened.
  // The host CCSID is that of the host's character data (HEX and the value encoding use it).
  CHostDatabase(const std::string& path, std::uint16_t ccsid = 37);
  ~CHostDatabase();
  CHostDatabase(const CHostDatabase&) = delete;
  CHostDatabase& operator=(const CHostDatabase&) = delete;

  std::recursive_mutex& Mutex() { return mutex_; }
  const CHostCodePage& CodePage() const { return *codePage_; }
  sqlite3* Handle() const { return db_.get(); }

  // Schema. Names are host names (upper case). Each call throws CSqlError on a conflict
  // (-601 an object that exists, -204 a missing library) and std::invalid_argument on a bad
  // definition.
  void CreateLibrary(const HostLibrary& library);
  void CreateFile(const HostFile& file);
  // Drops a file with its rows, columns, key and authorities (-204 when there is none).
  void DropFile(std::string_view library, std::string_view name);
  void SetAuthority(const HostAuthority& authority);   // replaces the user's authority
  void RemoveAuthority(ObjectType type, const std::string& library, const std::string& object,
                       const std::string& user);
  const HostLibrary* FindLibrary(std::string_view name) const;
  const HostFile* FindFile(std::string_view library, std::string_view name) const;
  std::vector<HostLibrary> Libraries() const;
  std::vector<const HostFile*> Files(std::string_view library) const;
  std::vector<HostAuthority> Authorities() const;
  // The authority a user has: the owner has all; else the user's own grant, else *PUBLIC's.
  Authority EffectiveAuthority(ObjectType type, std::string_view library, std::string_view object,
                               std::string_view user) const;

  // Rows. Values are checked against the column types (CSqlError -302, -407, -181, -802).
  void InsertRow(std::string_view library, std::string_view file, const std::vector<HostValue>& values);
  // Inserts `count` rows in one transaction; fill(i, values) supplies row i.
  void InsertRows(std::string_view library, std::string_view file, std::size_t count,
                  const std::function<void(std::size_t, std::vector<HostValue>&)>& fill);

  // Packages.
  const HostPackage* FindPackage(std::string_view collection, std::string_view name) const;
  void StorePackage(const HostPackage& package);  // replaces a package of the same name
  bool DropPackage(std::string_view collection, std::string_view name);  // false when there is none
  std::vector<HostPackage> Packages() const;

  // Runs storage-level SQL of the host itself (not a requester's text); throws std::runtime_error.
  void Exec(const std::string& sql);

 private:
  void CreateCatalogTables();
  void LoadCatalog();
  void BindValue(sqlite3_stmt* stmt, int index, const HostColumn& column, const HostValue& value,
                 const HostFile& file);
  std::string Key(std::string_view a, std::string_view b) const;

  std::recursive_mutex mutex_;
  std::shared_ptr<const CHostCodePage> codePage_;
  std::unique_ptr<sqlite3, SqliteCloser> db_;
  std::map<std::string, HostLibrary> libraries_;
  std::map<std::string, HostFile> files_;             // key library + '/' + file
  std::map<std::string, HostPackage> packages_;       // key collection + '/' + name
  std::vector<HostAuthority> authorities_;
};

// Registers the host's scalar functions and collations on a connection (HostFunctions.cpp).
void RegisterHostFunctions(sqlite3* db, const CHostCodePage& page);

}  // namespace testhost
