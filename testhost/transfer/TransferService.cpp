/*
 * Decides what a request text is and answers it. Open checks the LU alias and turns exceptions
 * into refusals; Run tries the text as OPTIONS, then EXTRACT, then SQL. The answer carries a
 * cursor that the caller drains through Fill. Two locks are in play: mutex_ guards the session
 * formats, the database's mutex guards statements, and the two are not held together here.
 */
#include "testhost/transfer/TransferService.h"

#include <algorithm>

#include "platform/AsciiText.h"
#include "testhost/store/HostStatement.h"
#include "testhost/transfer/AnsiText.h"
#include "testhost/transfer/ExtractRequests.h"
#include "testhost/transfer/ServiceMessages.h"
#include "testhost/transfer/TransferDialect.h"
#include "testhost/transfer/TransferRecords.h"

namespace testhost::transfer {
namespace {

// Records computed at once (catalog answers).
class CListCursor final : public CTransferCursor {
 public:
  explicit CListCursor(std::vector<ExtractRecord> records) : records_(std::move(records)) {}
  bool Fill(std::vector<OutRecord>& out, std::size_t budget) override {
    std::size_t bytes = 0;
    // The budget is tested before a record is added, so the last one may pass it: with a budget of
    // 100 and records of 60 bytes, two go out. The second test lets a first record through even
    // when the budget is 0.
    while (next_ < records_.size() && (bytes < budget || bytes == 0)) {
      ExtractRecord& r = records_[next_++];
      bytes += r.bytes.size();
      out.push_back({std::move(r.bytes), r.firstFieldLength});
    }
    return next_ < records_.size();
  }

 private:
  std::vector<ExtractRecord> records_;
  std::size_t next_ = 0;
};

// The rows of an open query, read from the store as they are asked for.
class CQueryCursor final : public CTransferCursor {
 public:
  CQueryCursor(CHostDatabase& db, std::unique_ptr<CHostStatement> statement, std::vector<TransferField> fields,
               std::shared_ptr<const CHostCodePage> page, SessionFormats formats)
      : db_(db),
        statement_(std::move(statement)),
        fields_(std::move(fields)),
        page_(std::move(page)),
        formats_(formats) {}
  // The statement is reset by hand while the lock is held; left to member destruction, it would go
  // after the lock was released. The database must outlive the cursor.
  ~CQueryCursor() override {
    std::lock_guard lock(db_.Mutex());
    statement_.reset();
  }

  bool Fill(std::vector<OutRecord>& out, std::size_t budget) override {
    std::lock_guard lock(db_.Mutex());
    std::size_t bytes = 0;
    try {
      while (!done_ && (bytes < budget || bytes == 0)) {
        // The end shows only when a step finds no row. A batch filled by the very last row
        // therefore answers true, and the next one adds nothing and answers false.
        if (!statement_->Step()) {
          done_ = true;
          break;
        }
        OutRecord r;
        AppendDataRecord(statement_->Handle(), fields_, *page_, formats_, r.bytes);
        // A query row counts as one single field. The cast loses nothing, as DescribeResult limits
        // the record to 32767 bytes.
        r.firstFieldLength = static_cast<std::uint16_t>(r.bytes.size());
        bytes += r.bytes.size();
        out.push_back(std::move(r));
      }
    } catch (const CSqlError& e) {
      // Converted to ANSI here, because a refusal from Fill reaches the requester without passing
      // through Refused.
      throw CRefusal{5, Utf8ToAnsi(messages::FromSqlError(e))};
    }
    return !done_;
  }

 private:
  CHostDatabase& db_;
  std::unique_ptr<CHostStatement> statement_;
  std::vector<TransferField> fields_;
  std::shared_ptr<const CHostCodePage> page_;
  SessionFormats formats_;
  bool done_ = false;
};

TransferAnswer Refused(std::uint16_t result, const std::string& utf8Message) {
  TransferAnswer a;
  a.result = result;
  a.message = Utf8ToAnsi(utf8Message);
  return a;
}

}  // namespace

SessionFormats CTransferService::Formats(const std::string& location, const std::string& user) const {
  std::lock_guard lock(mutex_);
  // Looks up without inserting, so asking for formats does not create a session.
  auto it = sessions_.find({location, user});
  return it == sessions_.end() ? SessionFormats{} : it->second;
}

TransferAnswer CTransferService::Open(const TransferSignOn& who, std::string_view text, std::uint16_t ccsid) {
  bool knownAlias = std::any_of(config_.luAliases.begin(), config_.luAliases.end(), [&](const std::string& a) {
    return platform::EqualIgnoringCase(a, platform::Trim(who.luAlias));
  });
  if (!knownAlias) return Refused(2, messages::UnknownLuAlias(who.luAlias));
  try {
    return Run(who, AnsiToUtf8(text), ccsid);
  } catch (const CRefusal& r) {
    return Refused(r.result, r.message);
  } catch (const CSqlError& e) {
    return Refused(5, messages::FromSqlError(e));
  }
}

TransferAnswer CTransferService::Run(const TransferSignOn& who, const std::string& text, std::uint16_t ccsid) {
  std::shared_ptr<const CHostCodePage> page;
  // Comes before the text is looked at, so even an OPTIONS request needs a supported CCSID.
  try {
    page = CHostCodePage::ForCcsid(ccsid);
  } catch (const std::exception&) {
    throw CRefusal{5, messages::UnsupportedCcsid(ccsid)};
  }
  TransferAnswer a;
  if (IsOptionsText(text)) {
    std::lock_guard lock(mutex_);
    // Creates the session with the defaults on first use. The reference is used only under the
    // lock.
    SessionFormats& formats = sessions_[{who.location, who.user}];
    try {
      ApplyOptions(text, formats);
    } catch (const COptionError& e) {
      throw CRefusal{5, messages::OptionNotValid(e.what())};
    }
    // Success always comes with a cursor, which the caller uses unchecked; this one ends at its
    // first Fill.
    a.cursor = std::make_unique<CListCursor>(std::vector<ExtractRecord>{});
    return a;
  }
  if (IsExtractText(text)) {
    ExtractRequest request = ParseExtract(text);
    // Needed only while the records are computed; the list cursor does not touch the database
    // afterwards.
    std::lock_guard lock(db_.Mutex());
    a.cursor = std::make_unique<CListCursor>(RunExtract(request, db_, who.user, *page));
    return a;
  }
  if (!IsSqlText(text)) throw CRefusal{5, messages::RequestNotRecognized(text)};
  std::string sql = RewriteTransferSelect(text);
  // A copy, taken before the database lock: a later OPTIONS of the same session does not change
  // the dates of a query already described.
  SessionFormats formats = Formats(who.location, who.user);
  std::lock_guard lock(db_.Mutex());
  SessionNames names{who.user, who.user, config_.rdbName};
  std::unique_ptr<CHostStatement> statement = CHostStatement::Prepare(db_, sql, names);
  if (statement->Kind() != StatementKind::Query) throw CRefusal{5, messages::NotAQuery(text.substr(0, 10))};
  std::vector<TransferField> fields = DescribeResult(*statement, formats);
  // Has to precede the cursor's construction, which moves both the fields and the statement away.
  for (const TransferField& f : fields) a.fields.push_back(FieldDescription(f));
  a.cursor = std::make_unique<CQueryCursor>(db_, std::move(statement), std::move(fields), page, formats);
  return a;
}

}  // namespace testhost::transfer
