// The store's catalog files (CatalogFiles.h): their definitions and their rows, made afresh for
// a library whenever its files change.
#include "testhost/store/CatalogFiles.h"

#include <algorithm>
#include <stdexcept>

#include "testhost/data/HostCodePage.h"
#include "testhost/store/HostDatabase.h"

namespace testhost {
namespace {

// The name serves as the column heading too, and the descriptive text stays empty.
HostColumn Column(const char* name, HostColumnType type, bool nullable = false) {
  return {name, type, nullable, name, ""};
}

// Sets no key, so a catalog file is itself an arrival-sequence file.
HostFile CatalogFile(const std::string& library, const char* name, const char* text, std::vector<HostColumn> columns) {
  HostFile f;
  f.library = library;
  f.name = name;
  f.text = text;
  f.owner = "QSYS";
  f.columns = std::move(columns);
  return f;
}

// Column order matters here: RefreshCatalogFiles inserts values by position and must push them in
// exactly this order for the same release.
std::vector<HostFile> SystemFiles(CatalogRelease release) {
  const std::string q = kCatalogLibrary;
  const auto c10 = HostColumnType::Char(10);
  std::vector<HostColumn> dictionary = {
      Column("DBXFIL", c10), Column("DBXLIB", c10), Column("DBXLFI", HostColumnType::Varchar(128)),
      Column("DBXATR", HostColumnType::Char(2)), Column("DBXTXT", HostColumnType::Char(50))};
  // Nullable because a file without a key has neither "U" nor "N" to report. It sits between
  // DBXTXT and DBXIDV, so the older release has one column less in the middle of the row.
  if (release == CatalogRelease::Current) dictionary.push_back(Column("DBXUNQ", HostColumnType::Char(1), true));
  dictionary.push_back(Column("DBXIDV", HostColumnType::Numeric(11, 0)));
  dictionary.push_back(Column("DBXNKF", HostColumnType::Smallint()));
  std::vector<HostFile> files = {
      CatalogFile(q, kFileDictionary, "Files", std::move(dictionary)),
      CatalogFile(q, kFieldDictionary, "Fields",
                  {Column("DBILIB", c10), Column("DBILFI", c10), Column("DBILFL", HostColumnType::Varchar(128)),
                   Column("DBIPOS", HostColumnType::Smallint()), Column("DBITYP", HostColumnType::Char(8)),
                   Column("DBIILN", HostColumnType::Integer()), Column("DBINLN", HostColumnType::Smallint()),
                   Column("DBINSC", HostColumnType::Smallint()), Column("DBIRDX", HostColumnType::Smallint()),
                   Column("DBINUL", HostColumnType::Char(1)), Column("DBITXT", HostColumnType::Varchar(50))}),
      CatalogFile(q, kFileDependencies, "File dependencies",
                  {Column("DBFLIB", c10), Column("DBFFIL", c10), Column("DBFLDP", c10), Column("DBFFDP", c10)}),
  };
  if (release == CatalogRelease::Current)
    files.push_back(
        CatalogFile(q, kKeyFields, "Key fields",
                    {Column("DBKLIB", c10), Column("DBKFIL", c10), Column("DBKFLD", c10),
                     Column("DBKPOS", HostColumnType::Smallint()), Column("DBKORD", HostColumnType::Char(1))}));
  return files;
}

// These files are made once in each library, and the ids in them mean something only together with
// that library.
std::vector<HostFile> LibraryFiles(const std::string& library) {
  const auto id = HostColumnType::Numeric(11, 0);
  return {
      CatalogFile(library, kAccessPaths, "Access paths",
                  {Column("Q30IFI", id), Column("Q30DKA", HostColumnType::Char(1))}),
      CatalogFile(library, kAccessPathKeys, "Access path keys",
                  {Column("Q51IFI", id), Column("Q51IDI", HostColumnType::Integer()),
                   Column("Q51RSQ", HostColumnType::Integer()), Column("Q51KVO", HostColumnType::Char(1))}),
      CatalogFile(library, kAccessPathFields, "Access path fields",
                  {Column("Q10IDI", HostColumnType::Integer()), Column("Q10DEN", HostColumnType::Char(10))}),
  };
}

// What the field dictionary says of a column type: its type name, internal length, digits,
// scale and radix.
struct FieldType {
  const char* name;
  std::int64_t length, digits, scale, radix;
};

// Lengths are those of the host's internal form, not of the text SQLite stores. Digits and scale
// are 0 where they do not apply.
FieldType FieldTypeOf(const HostColumnType& t) {
  switch (t.type) {
    case HostType::Char: return {"CHAR", t.length, 0, 0, 0};
    // Two bytes more for the length prefix, so VARCHAR(40) reports 42.
    case HostType::Varchar: return {"VARCHAR", t.length + 2, 0, 0, 0};
    // Packed decimal holds two digits a byte with a half byte for the sign: DECIMAL(11,2) takes 11
    // / 2 + 1 = 6 bytes.
    case HostType::Decimal: return {"DECIMAL", t.precision / 2 + 1, t.precision, t.scale, 10};
    case HostType::Numeric: return {"NUMERIC", t.precision, t.precision, t.scale, 10};
    case HostType::Smallint: return {"SMALLINT", 2, 5, 0, 10};
    case HostType::Integer: return {"INTEGER", 4, 10, 0, 10};
    // Radix 2 means the digits count bits of the significand: 24 for a four-byte float, 53 for an
    // eight-byte one.
    case HostType::Float: return {"FLOAT", t.length, t.length == 4 ? 24 : 53, 0, 2};
    case HostType::Date: return {"DATE", 10, 0, 0, 0};
    case HostType::Time: return {"TIME", 8, 0, 0, 0};
    // Eight letters, because DBITYP is CHAR(8) and the full word would not fit.
    case HostType::Timestamp: return {"TIMESTMP", 26, 0, 0, 0};
  }
  return {"", 0, 0, 0, 0};
}

// The first characters of a UTF-8 text that fit a field of n characters.
std::string Cut(const std::string& text, std::size_t n) {
  std::size_t chars = 0, at = 0;
  while (at < text.size() && chars < n) {
    // Steps over the lead byte, then over the continuation bytes (those of the form 10xxxxxx), so
    // a multi-byte character counts once and is never split. A two-byte "é" uses up one of the n
    // characters.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    ++chars;
  }
  return text.substr(0, at);
}

HostValue S(std::string s) { return s; }
HostValue I(std::int64_t v) { return v; }

}  // namespace

CatalogRelease CatalogReleaseOf(std::string_view productId) {
  // The whole id is compared, so an id that merely begins like one of these counts as current.
  for (const char* older : {"QSQ02010", "QSQ02020", "QSQ02030", "QSQ03005"})
    if (productId == older) return CatalogRelease::Older;
  return CatalogRelease::Current;
}

// Drops and recreates the system files, which loses the rows of all libraries, then refills them
// library by library. The refill has to come last because it inserts into the tables made here.
void CHostDatabase::RefreshAllCatalogFiles() {
  SetAuthority({ObjectType::Library, kCatalogLibrary, kCatalogLibrary, kPublicUser, Authority::ReadOnly()});
  // A store kept from a host of the other release has the other system files.
  Exec("DROP TABLE IF EXISTS " + StorageTableName(kCatalogLibrary, kKeyFields));
  for (const HostFile& f : SystemFiles(catalogRelease_)) {
    // Recreated even when present, since the column list depends on the release.
    Exec("DROP TABLE IF EXISTS " + StorageTableName(f.library, f.name));
    CreateCatalogFile(f);
  }
  for (const auto& [name, library] : libraries_) RefreshCatalogFiles(name);
}

// Throws away what the catalog says of one library and derives it again from the schema in memory.
// Rows of other libraries stay as they are, and a failure puts the old rows back.
void CHostDatabase::RefreshCatalogFiles(const std::string& library) {
  // The store opens with the system files made; the libraries made before them wait for it.
  if (!catalogFiles_.count(Key(kCatalogLibrary, kFileDictionary))) return;
  // InsertRow opens a savepoint of its own inside this one. SQLite nests them, so releasing the
  // inner one does not make its rows final.
  Exec("SAVEPOINT catalog_files");
  try {
    for (const HostFile& f : LibraryFiles(library)) {
      CreateCatalogFile(f);
      // The ids below start again from 1, so rows left from an earlier run would clash in meaning
      // with the new ones.
      Exec("DELETE FROM " + StorageTableName(library, f.name));
    }
    // Table and column names cannot be bound as parameters and come from constants in this
    // function. The library name is bound.
    auto remove = [&](const char* file, const char* column) {
      std::string sql = "DELETE FROM " + StorageTableName(kCatalogLibrary, file) + " WHERE " + column + " = ?";
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error("host storage: " + std::string(sqlite3_errmsg(db_.get())));
      SqliteStatement statement(s);
      sqlite3_bind_text(s, 1, library.data(), static_cast<int>(library.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(s) != SQLITE_DONE)
        throw std::runtime_error("host storage: " + std::string(sqlite3_errmsg(db_.get())));
    };
    const bool current = catalogRelease_ == CatalogRelease::Current;
    remove(kFileDictionary, "DBXLIB");
    remove(kFieldDictionary, "DBILIB");
    remove(kFileDependencies, "DBFLIB");
    // The older release has no such table, and preparing the DELETE would fail.
    if (current) remove(kKeyFields, "DBKLIB");

    std::vector<const HostFile*> files = Files(library);
    // Ids are handed out in the order of this loop, so sorting by name gives the same schema the
    // same ids each time.
    std::sort(files.begin(), files.end(), [](const HostFile* a, const HostFile* b) { return a->name < b->name; });
    std::int64_t nextPath = 0, nextField = 0;
    for (const HostFile* f : files) {
      const bool keyed = !f->key.empty();
      // Only keyed files use up a number: keyed A, unkeyed B and keyed C get 1, 0 and 2.
      const std::int64_t path = keyed ? ++nextPath : 0;
      std::vector<HostValue> entry = {S(f->name), S(library), S(f->name), S(f->basedOn.empty() ? "PF" : "LF"),
                                      S(Cut(f->text, 50))};
      // Must be pushed before the path id to match the place of DBXUNQ in SystemFiles.
      if (current) entry.push_back(keyed ? S(f->uniqueKey ? "U" : "N") : HostValue{});
      entry.push_back(I(path));
      entry.push_back(I(static_cast<std::int64_t>(f->key.size())));
      InsertRow(kCatalogLibrary, kFileDictionary, entry);
      for (std::size_t i = 0; i < f->columns.size(); ++i) {
        const HostColumn& c = f->columns[i];
        FieldType t = FieldTypeOf(c.type);
        InsertRow(kCatalogLibrary, kFieldDictionary,
                  {S(library), S(f->name), S(c.name), I(static_cast<std::int64_t>(i + 1)), S(t.name), I(t.length),
                   I(t.digits), I(t.scale), I(t.radix), S(c.nullable ? "Y" : "N"), S(Cut(c.text, 50))});
      }
      // The physical file is looked for in the logical file's own library, so the same library
      // name goes on both sides.
      if (!f->basedOn.empty())
        InsertRow(kCatalogLibrary, kFileDependencies, {S(library), S(f->basedOn), S(library), S(f->name)});
      // What follows describes access paths, and an arrival-sequence file has none.
      if (!keyed) continue;
      InsertRow(library, kAccessPaths, {I(path), S(f->uniqueKey ? "U" : "N")});
      // Field ids run on across files: if the first keyed file has three columns, the next one
      // starts at 4. The full names are kept for the lookup below, because two long names may
      // share their first ten characters.
      std::vector<std::pair<std::string, std::int64_t>> fieldIds;
      for (const HostColumn& c : f->columns) {
        fieldIds.emplace_back(c.name, ++nextField);
        InsertRow(library, kAccessPathFields, {I(nextField), S(Cut(c.name, 10))});
      }
      for (std::size_t k = 0; k < f->key.size(); ++k) {
        const HostKeyField& key = f->key[k];
        const char* ordering = key.descending ? "D" : "A";
        // The result is dereferenced without a test, which relies on each key column being a
        // column of the file. CreateFile refuses a key that breaks this.
        auto fieldId =
            std::find_if(fieldIds.begin(), fieldIds.end(), [&](const auto& p) { return p.first == key.column; });
        if (current)
          InsertRow(kCatalogLibrary, kKeyFields,
                    {S(library), S(f->name), S(Cut(key.column, 10)), I(static_cast<std::int64_t>(k + 1)), S(ordering)});
        // Ties the path id in the access path file to a field id in the field file. Readers of the
        // older release find the key columns through this pair.
        InsertRow(library, kAccessPathKeys,
                  {I(path), I(fieldId->second), I(static_cast<std::int64_t>(k + 1)), S(ordering)});
      }
    }
    Exec("RELEASE catalog_files");
  } catch (...) {
    Exec("ROLLBACK TO catalog_files");
    Exec("RELEASE catalog_files");
    throw;
  }
}

}  // namespace testhost
