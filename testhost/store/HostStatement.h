// One prepared statement of the host: a requester's SQL translated, checked against the
// user's authorities and prepared in storage, with the description of its result columns.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "testhost/store/HostDatabase.h"
#include "testhost/store/SqlError.h"
#include "testhost/store/SqlTranslator.h"

namespace testhost {

struct ResultColumn {
  std::string name;
  HostColumnType type;
  bool nullable = true;
  std::string label;
  std::string text;
};

class CHostStatement {
 public:
  // Throws CSqlError. The caller holds the database's mutex for every call of this class.
  static std::unique_ptr<CHostStatement> Prepare(CHostDatabase& db, std::string_view text, const SessionNames& names);
  ~CHostStatement();

  StatementKind Kind() const { return translation_.kind; }
  const std::string& Text() const { return text_; }
  const TranslatedStatement& Translation() const { return translation_; }
  const std::vector<ResultColumn>& Columns() const { return columns_; }
  int ParameterCount() const;
  sqlite3_stmt* Handle() const { return stmt_.get(); }
  CHostDatabase& Database() const { return db_; }

  // Clears the bindings and rewinds the statement.
  void Reset();
  // A query's next row: true when there is one. Throws CSqlError on a failure.
  bool Step();
  // Runs a data change; answers the number of rows changed. Throws CSqlError.
  std::int64_t Execute();

 private:
  CHostStatement(CHostDatabase& db, std::string text, TranslatedStatement translation, SqliteStatement stmt);
  void Describe();

  CHostDatabase& db_;
  std::string text_;
  TranslatedStatement translation_;
  SqliteStatement stmt_;
  std::vector<ResultColumn> columns_;
};

// Maps a failure reported by storage to the host's SQLCODE.
CSqlError StorageError(sqlite3* db, int rc, const TranslatedStatement* statement);

// Runs a GRANT or REVOKE for `user`. Throws CSqlError.
void RunGrant(CHostDatabase& db, const TranslatedStatement& statement, const std::string& user);

}  // namespace testhost
