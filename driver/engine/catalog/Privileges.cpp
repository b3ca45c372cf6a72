// SQLTablePrivileges and SQLColumnPrivileges: the authorities of the connection's user on the
// files of a library, from one EXTRACT TABLES(AUT) request, one row per privilege; the column
// privileges pair each column of SQLColumns' field list with each of them.
#include <string>

#include "common/TransferLibrary.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/catalog/CatalogNames.h"
#include "driver/engine/catalog/CatalogRecords.h"
#include "driver/engine/catalog/CatalogRows.h"
#include "platform/AsciiText.h"

namespace {

constexpr std::string_view kTitle = "SQLTablePrivileges (TABLE List)";

}  // namespace

void CHostEngine::TablePrivileges(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                                  const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table,
                                  SQLSMALLINT cbTable) {
  CStatementData* data = statement.Data();
  if (data == nullptr || data->Connection().Data() == nullptr) return;
  RefreshSession(statement);
  StoreCutArguments(*data, qualifier, cbQualifier, owner, cbOwner, table, cbTable);
  FinishCatalogWork(statement);
  CCatalogRows& rows = CatalogRowsOf(*data);
  std::string library, file;
  ResolveCatalogNames(statement, library, file);
  rows.resolved = {library, file};
  if (data->catalogQualifier.empty() && data->catalogOwner == "%" && data->catalogName.empty()) {
    // Marked as the owner list of SQLTables: it offers the owners SQLTables would.
    FreeResultList(*data);
    SplitOwnerPattern(statement);
    return;
  }
  if (!catalog::IsRequestName(library) || !catalog::IsRequestName(file)) return;
  const std::string text = library.empty() ? "EXTRACT TABLES(AUT) " : "EXTRACT TABLES(AUT) " + library + "/";
  const std::string grantee = statement.Connection().UserId();
  std::vector<catalog::CTablePrivilegeRow> made;
  RunCatalogListing(statement, text, kTitle, [&](const CCatalogRecord& record) {
    if (record.bytes.size() < xferlib::extract::kAuthorityRecordSize) return;
    const std::string text = record.Text(0, record.bytes.size());
    auto names = catalog::ReadTableRecordNames(text);
    if (!names || !catalog::MatchesPattern(names->table, file)) return;
    const std::string grantable = text[xferlib::extract::kGrantAt] == 'Y' ? "YES" : "NO";
    const std::pair<std::size_t, const char*> privileges[] = {
        {xferlib::extract::kDeleteAt, "DELETE"},
        {xferlib::extract::kAddAt, "INSERT"},
        {xferlib::extract::kReadAt, "SELECT"},
        {xferlib::extract::kUpdateAt, "UPDATE"},
    };
    for (const auto& [at, privilege] : privileges)
      if (text[at] == 'Y') made.push_back({names->library, names->table, grantee, privilege, grantable});
  });
  rows.privileges = std::move(made);
}

void CHostEngine::ColumnPrivileges(CStatementView& statement, const SQLCHAR* qualifier, SQLSMALLINT cbQualifier,
                                   const SQLCHAR* owner, SQLSMALLINT cbOwner, const SQLCHAR* table, SQLSMALLINT cbTable,
                                   const SQLCHAR* column, SQLSMALLINT cbColumn) {
  TablePrivileges(statement, qualifier, cbQualifier, owner, cbOwner, table, cbTable);
  CStatementData* data = statement.Data();
  if (data == nullptr) return;
  // The field list keeps the privilege rows: Columns starts a new result only for its own part.
  std::vector<catalog::CTablePrivilegeRow> privileges = std::move(CatalogRowsOf(*data).privileges);
  Columns(statement, qualifier, cbQualifier, owner, cbOwner, table, cbTable, column, cbColumn);
  CatalogRowsOf(*data).privileges = std::move(privileges);
  // Without a privilege there is no row to pair a column with.
  if (CatalogRowsOf(*data).privileges.empty()) data->noMoreRows = 1;
}
