/*
 * Keeps an in-memory list of conversations with the requests each one made, written by the code
 * that serves them and read by code that waits on the outcome. BeginConversation hands out the id
 * that Add, SetOutcome and EndConversation later use to find their entry. These four change the
 * list under one mutex and then wake WaitFor, which tests its condition again. CodePointName
 * stands apart and turns command and reply codes into readable text.
 */
#include "testhost/host/RequestLog.h"

#include <cstdio>
#include <map>

namespace testhost {

int CRequestLog::BeginConversation(ConversationLog entry) {
  std::lock_guard lock(mutex_);
  // Overwrites whatever id the caller put in the entry. Clear does not reset the counter, so a
  // late Add for a cleared conversation matches nothing instead of landing in a newer one.
  entry.id = nextId_++;
  conversations_.push_back(entry);
  changed_.notify_all();
  return entry.id;
}

void CRequestLog::Add(int id, LoggedRequest request) {
  std::lock_guard lock(mutex_);
  // An id that is not in the list drops the request without an error. Ids are unique, so the
  // request is moved from at most once.
  for (auto& c : conversations_)
    if (c.id == id) c.requests.push_back(std::move(request));
  changed_.notify_all();
}

void CRequestLog::SetOutcome(int id, const std::string& outcome) {
  std::lock_guard lock(mutex_);
  for (auto& c : conversations_)
    if (c.id == id) c.outcome = outcome;
  changed_.notify_all();
}

void CRequestLog::EndConversation(int id) {
  std::lock_guard lock(mutex_);
  for (auto& c : conversations_)
    if (c.id == id) c.ended = true;
  changed_.notify_all();
}

std::vector<ConversationLog> CRequestLog::Conversations() const {
  std::lock_guard lock(mutex_);
  return conversations_;
}

void CRequestLog::Clear() {
  std::lock_guard lock(mutex_);
  conversations_.clear();
}

bool CRequestLog::WaitFor(const std::function<bool(const std::vector<ConversationLog>&)>& pred,
                          std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // pred runs with the mutex held. It must not call back into this log, because std::mutex is not
  // recursive.
  return changed_.wait_for(lock, timeout, [&] { return pred(conversations_); });
}

std::string CodePointName(::ddm::CodePoint cp) {
  namespace d = ::ddm;
  static const std::map<d::CodePoint, const char*> names = {
      {d::EXCSAT, "EXCSAT"}, {d::ACCRDB, "ACCRDB"}, {d::BGNBND, "BGNBND"}, {d::BNDSQLSTT, "BNDSQLSTT"},
      {d::CLSQRY, "CLSQRY"}, {d::CNTQRY, "CNTQRY"}, {d::ENDBND, "ENDBND"}, {d::EXCSQLIMM, "EXCSQLIMM"},
      {d::EXCSQLSTT, "EXCSQLSTT"}, {d::OPNQRY, "OPNQRY"}, {d::PRPSQLSTT, "PRPSQLSTT"}, {d::RDBCMM, "RDBCMM"},
      {d::RDBRLLBCK, "RDBRLLBCK"}, {d::EXCSATRD, "EXCSATRD"}, {d::ACCRDBRM, "ACCRDBRM"}, {d::SQLCARD, "SQLCARD"},
      {d::SQLDARD, "SQLDARD"}, {d::QRYDSC, "QRYDSC"}, {d::QRYDTA, "QRYDTA"}, {d::OPNQRYRM, "OPNQRYRM"},
      {d::ENDQRYRM, "ENDQRYRM"}, {d::ENDUOWRM, "ENDUOWRM"}, {d::RDBNFNRM, "RDBNFNRM"}, {d::RDBNACRM, "RDBNACRM"},
      {d::RDBACCRM, "RDBACCRM"}, {d::OPNQFLRM, "OPNQFLRM"}, {d::QRYNOPRM, "QRYNOPRM"}, {d::QRYPOPRM, "QRYPOPRM"},
      {d::SYNTAXRM, "SYNTAXRM"}, {d::PRCCNVRM, "PRCCNVRM"}, {d::CMDNSPRM, "CMDNSPRM"}, {d::PRMNSPRM, "PRMNSPRM"},
      {d::VALNSPRM, "VALNSPRM"}, {d::OBJNSPRM, "OBJNSPRM"}, {d::PKGBNARM, "PKGBNARM"}, {d::PKGBPARM, "PKGBPARM"},
      {d::SQLERRRM, "SQLERRRM"}, {d::MGRLVLRM, "MGRLVLRM"}, {d::DTAMCHRM, "DTAMCHRM"}, {d::BGNBNDRM, "BGNBNDRM"},
      {d::CMDCHKRM, "CMDCHKRM"}, {d::AGNPRMRM, "AGNPRMRM"}, {d::SQLSTT, "SQLSTT"}, {d::SQLDTA, "SQLDTA"}};
  if (auto it = names.find(cp); it != names.end()) return it->second;
  char buf[8];
  // Pads to four hex digits, so an unlisted 0x1A becomes "001A".
  std::snprintf(buf, sizeof buf, "%04X", cp);
  return buf;
}

}  // namespace testhost
