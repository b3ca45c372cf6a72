// SQLTables and SQLColumns, and the resolution of catalog arguments to a library and a file.
// At host level 4 the host's cross-reference files are read with SELECTs; at other levels the
// transfer service's EXTRACT requests are sent. A name that host names cannot hold is never
// written into a request: it names nothing, and the result is empty.
#include <string>
#include <vector>

#include "driver/base/StatementKind.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/NameParts.h"
#include "driver/engine/catalog/CatalogNames.h"
#include "driver/engine/catalog/CatalogRows.h"
#include "platform/AsciiText.h"

namespace {

// The select lists end in a blank because the FROM clause is appended to them directly.
constexpr std::string_view kSelectTables = "SELECT DBXLFI, DBXLIB, DBXATR, DBXTXT ";
constexpr std::string_view kSelectColumns = "SELECT DBILFL, DBITYP, DBIILN, DBINLN, DBINSC, DBIRDX, DBINUL, DBITXT ";
constexpr std::string_view kTitleDatabases = "SQLTables (DATABASE List)";
constexpr std::string_view kTitleTables = "SQLTables (TABLE List)";
constexpr std::string_view kTitleSingleTable = "SQLTables (SINGLE TABLE)";
constexpr std::string_view kTitleColumns = "SQLColumns";
// The type field of a level-4 table row (see ListHostTables).
constexpr std::size_t kRowTypeAt = 138;
constexpr std::size_t kRowTypeLength = 5;

// Selects every table of one library. Both callers in Tables pass the library through
// IsRequestName first.
std::string LibraryTablesSelect(std::string_view library) {
  return std::string(kSelectTables) + "FROM QSYS/QADBXDIC WHERE DBXLIB='" + catalog::QuotedLiteral(library) + "'";
}

// The types a table-type argument lists ("TABLE", "'TABLE','VIEW'"), upper-cased.
std::vector<std::string> TableTypes(std::string_view list) {
  std::vector<std::string> types;
  std::size_t pos = 0;
  // The test admits pos equal to the size, which gives an empty list one harmless pass. For
  // 'TABLE','VIEW' (14 characters) the items are 0 to 7 and 8 to 14, then pos becomes 15 and the
  // loop ends.
  while (pos <= list.size()) {
    std::size_t end = std::min(list.find(',', pos), list.size());
    std::string_view item = platform::Trim(list.substr(pos, end - pos));
    // Quotes go only as a pair. The size test matters for a lone quote, which is both first and
    // last character and would make size - 2 wrap around.
    if (item.size() >= 2 && item.front() == '\'' && item.back() == '\'') item = item.substr(1, item.size() - 2);
    if (!item.empty()) types.push_back(platform::AsciiUpperCopy(platform::Trim(item)));
    pos = end + 1;
  }
  return types;
}

}  // namespace

// Works from the arguments already stored in the statement data, so callers must store them first.
// Without data or a connection the outputs stay untouched; the callers here pass empty strings and
// so see no names.
void CHostEngine::ResolveCatalogNames(CStatementView& statement, std::string& library, std::string& file) {
  const CStatementData* data = statement.Data();
  if (data == nullptr) return;
  const CConnectionView* connection = services_.FindConnectionOf(statement);
  if (connection == nullptr) return;
  catalog::ResolvedNames names = catalog::ResolveNames(data->catalogQualifier, data->catalogOwner, data->catalogName,
                                                       connection->UserId(), connection->Database());
  library = std::move(names.library);
  file = std::move(names.file);
}

// The stored arguments select one of four paths: a walk over libraries, an owner pattern, the list
// of table types, or one resolved library and file. Old work is finished and the old result list
// freed before any path produces rows, and the table-type filter runs last over what was listed.
void CHostEngine::Tables(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                         const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable,
                         const SQLCHAR* tableType, SQLSMALLINT cbTableType) {
  CStatementData* data = statement.Data();
  if (data == nullptr) return;
  RefreshSession(statement);
  data->catalogQualifier = catalog::CatalogName(qualifier, cbQualifier);
  data->catalogOwner = catalog::CatalogName(owner, cbOwner);
  data->catalogName = catalog::CatalogName(table, cbTable);
  const std::string type = catalog::ArgumentText(tableType, cbTableType);
  FinishCatalogWork(statement);
  FreeResultList(*data);
  const std::string& q = data->catalogQualifier;
  const std::string& o = data->catalogOwner;
  const std::string& t = data->catalogName;
  bool listedTables = false;

  // When the type is "%" and the other arguments are empty, this test fails and the type list is
  // reached below; a qualifier of "%" wins over that and lists libraries.
  if (o.empty() && t.empty() && (q == "%" || type != "%")) {
    // A walk over the libraries of the qualifier or of the connection's list.
    const std::string list = q.empty() ? data->Connection().OpenedDatabase() : q;
    std::size_t pos = 0;
    while (pos <= list.size()) {
      const std::size_t end = std::min(list.find(',', pos), list.size());
      const std::string item = list.substr(pos, end - pos);
      pos = end + 1;
      if (item.empty()) continue;
      // listedTables is not set here, so a result made of libraries alone is not filtered by table
      // type.
      if (item == "%") {
        ListHostLibraries(statement, "EXTRACT TABLES", kTitleDatabases);
        continue;
      }
      std::string text;
      if (GetHostVersion(statement) == 4) {
        std::string library = item;
        // Only the library part counts at this level: "SALES/ORDERS" becomes "SALES". A separator
        // in first place is not cut, since that would leave an empty name.
        if (std::size_t cut = library.find_first_of("/."); cut != std::string::npos && cut > 0) library.resize(cut);
        if (!catalog::IsRequestName(library)) continue;
        text = LibraryTablesSelect(library);
      } else {
        std::string path = item;
        // The request wants a slash: "SALES.ORDERS" becomes "SALES/ORDERS", and a bare "SALES"
        // gets its slash when the text is built.
        if (std::size_t dot = path.find('.'); dot != std::string::npos) path[dot] = '/';
        const std::size_t slash = path.find('/');
        const std::string library = path.substr(0, slash);
        const std::string file = slash == std::string::npos ? std::string() : path.substr(slash + 1);
        // An unusable name skips only its own item; the rest of the list is still read.
        if (!catalog::IsRequestName(library) || !catalog::IsRequestName(file)) continue;
        text = "EXTRACT TABLES " + (slash == std::string::npos ? path + "/" : path);
      }
      ListHostTables(statement, text, GetHostVersion(statement), kTitleTables);
      listedTables = true;
    }
  } else if (o == "%") {
    SplitOwnerPattern(statement);
  } else if (type == "%") {
    ListTableTypes(statement);
  } else {
    std::string library, file;
    ResolveCatalogNames(statement, library, file);
    if (!catalog::IsRequestName(library) || !catalog::IsRequestName(file)) return;
    const int level = GetHostVersion(statement);
    std::string text;
    std::string_view title = kTitleTables;
    if (!file.empty()) {
      title = kTitleSingleTable;
      if (level == 4) {
        text = std::string(kSelectTables) +
               (file.back() == '%' ? "FROM QSYS/QADBXDIC WHERE DBXLFI LIKE '" : "FROM QSYS/QADBXDIC WHERE DBXLFI='") +
               catalog::QuotedLiteral(file);
        // The literal is still open at this point. This piece closes the file name and opens the
        // library, and the last quote closes whichever came last: DBXLFI='ORDERS' AND
        // DBXLIB='SALES'.
        if (!library.empty()) text += "' AND DBXLIB='" + catalog::QuotedLiteral(library);
        text += "'";
      } else {
        // The EXTRACT request marks a generic name with an asterisk, so "ORD%" becomes "ORD*". A
        // lone "%" is kept because the test below reads it as the whole library.
        if (file.size() > 1 && file.back() == '%') file.back() = '*';
        if (library.empty())
          text = "EXTRACT TABLES " + file;
        else if (file == "%")
          text = "EXTRACT TABLES " + library + "/";
        else
          text = "EXTRACT TABLES " + library + "/" + file;
      }
    } else if (library.empty()) {
      // With neither name there is nothing to narrow the list, so libraries are listed and the
      // type filter is bypassed.
      ListHostLibraries(statement, "EXTRACT TABLES ", kTitleDatabases);
      return;
    } else {
      text = level == 4 ? LibraryTablesSelect(library) : "EXTRACT TABLES " + library + "/";
    }
    ListHostTables(statement, text, level, title);
    listedTables = true;
  }

  // The table-type argument selects among the tables listed.
  const bool levelFour = listedTables && GetHostVersion(statement) == 4;
  // Set even when no tables were listed, so the form of an earlier call on this statement does not
  // linger.
  CatalogRowsOf(*data).sqlForm = levelFour;
  const std::vector<std::string> types = TableTypes(type);
  // An empty type argument gives no types and keeps every row.
  if (listedTables && !types.empty() && data->resultList) {
    std::erase_if(*data->resultList, [&](const CQualifierOwnerRow& row) {
      std::string rowType = "TABLE";
      // Rows from older levels, or too short to hold the field, count as TABLE. The size test also
      // keeps substr from throwing on a short row.
      if (levelFour && row.second.size() >= kRowTypeAt)
        rowType = platform::Trim(row.second.substr(kRowTypeAt, kRowTypeLength));
      return std::find(types.begin(), types.end(), rowType) == types.end();
    });
  }
}

// Unlike Tables, this fills in defaults: an empty qualifier becomes the first part of the
// connection's database, and an empty owner becomes the qualifier. The request then asks for all
// columns of one file; the column pattern is only stored.
void CHostEngine::Columns(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                          const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable,
                          const SQLCHAR* column, SQLSMALLINT cbColumn) {
  CStatementData* data = statement.Data();
  if (data == nullptr) return;
  RefreshSession(statement);
  const CConnectionView& connection = data->Connection();
  std::string q = catalog::QualifierCut(catalog::ArgumentText(qualifier, cbQualifier));
  if (q.empty()) q = LeadingNamePart(connection.Database());
  q = platform::AsciiUpperCopy(catalog::RemoveBackslashEscapes(q));
  std::string o = catalog::CatalogName(owner, cbOwner);
  if (o.empty()) o = q;
  data->catalogQualifier = q;
  data->catalogOwner = o;
  data->catalogName = catalog::CatalogName(table, cbTable);
  FinishCatalogWork(statement);
  std::string library, file;
  ResolveCatalogNames(statement, library, file);
  const int level = GetHostVersion(statement);
  CCatalogRows& rows = CatalogRowsOf(*data);
  rows.sqlForm = level == 4;
  // Backslash escapes are not removed here as they are for the qualifier, because they tell a
  // literal underscore or percent sign from a wildcard.
  rows.columnPattern = platform::AsciiUpperCopy(catalog::ArgumentText(column, cbColumn));
  rows.resolved = {library, file};
  // Without a usable file no request is sent, and noMoreRows marks the result as finished.
  if (file.empty() || !catalog::IsRequestName(library) || !catalog::IsRequestName(file)) {
    data->noMoreRows = 1;
    return;
  }
  std::string text;
  if (level == 4) {
    text = std::string(kSelectColumns) + "FROM QSYS/QADBILFI " + "WHERE DBILIB = '" + catalog::QuotedLiteral(library) +
           "' AND DBILFI = '" + catalog::QuotedLiteral(file) + "'";
  } else if (!library.empty()) {
    text = "EXTRACT COLUMNS " + library + "/" + file;
    // The stored qualifier and owner are replaced by the library actually asked for, so they agree
    // with the request.
    data->catalogQualifier = library;
    data->catalogOwner = library;
  } else {
    text = "EXTRACT COLUMNS " + file;
  }
  OpenCatalogRequest(statement, text, kTitleColumns);
}
