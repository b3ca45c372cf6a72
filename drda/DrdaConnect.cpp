/*
 * Runs a connect from the LU alias to a usable package. Connect first tries to share an existing
 * connection; otherwise it creates one and ConnectNew sends the connect chain, whose prepare shows
 * whether the package exists. When it does not, BindPackage creates it and a GRANT opens it to
 * everyone. The frame's step carries the outcome: an early return leaves it at the stage that
 * failed, and Connect then drops the connection unless the step says OK.
 */
#include "drda/DrdaConnect.h"

#include <cstring>
#include <string>

#include "common/AppcProviders.h"
#include "common/DdmCodePoints.h"
#include "drda/DdmRequests.h"
#include "drda/DrdaExceptions.h"
#include "drda/DrdaRequester.h"
#include "drda/DrdaStatements.h"
#include "drda/LuAliasLibrary.h"
#include "platform/AsciiText.h"
#include "platform/Process.h"

namespace drda {
namespace {

// Any value outside 1 to 4 means ISOLVLNC. With it, executes send no commit even under autocommit,
// and the package bind ends with one.
std::uint16_t IsolationCodePoint(std::int32_t isolation) {
  switch (isolation) {
    case 1: return ddm::ISOLVLALL;
    case 2: return ddm::ISOLVLCHG;
    case 3: return ddm::ISOLVLCS;
    case 4: return ddm::ISOLVLRR;
    default: return ddm::ISOLVLNC;
  }
}

// Stores the connect's names and options in the connection and sends the connect chain.
void SendConnectChain(CEntryFrame& frame, CDrdaConnection& c, const CConnectArguments& a) {
  frame.SetProgress(drdaerr::kConnectNamesStored);
  // The package names travel in fixed fields of 18 characters.
  if (a.rdbName.size() > 18 || a.collection.size() > 18 || a.package.size() > 18)
    throw CDRDAException(drdaerr::kBadName);
  // Padded with blanks to the full field: a name of 5 characters gets 13 blanks.
  std::string rdb = a.rdbName;
  if (rdb.size() < 18) rdb.append(18 - rdb.size(), ' ');
  c.rdbName = platform::AsciiUpperCopy(rdb);
  c.collection = platform::AsciiUpperCopy(a.collection);
  c.package = platform::AsciiUpperCopy(a.package);
  c.typdefnam = platform::AsciiUpperCopy(a.typdefnam);
  c.SetCcsid(a.ccsid);
  c.isolation = IsolationCodePoint(a.isolation);
  c.allowUpdate = a.allowUpdate ? 1 : 0;
  // Fixed for all connections: decimal period, apostrophe around strings, ISO dates and times.
  // ACCRDB sends the delimiters and BGNBND all four, so they must be set before either.
  c.decimalDelimiter = ddm::DECDELPRD;
  c.stringDelimiter = ddm::STRDELAP;
  c.dateFormat = ddm::ISODATFMT;
  c.timeFormat = ddm::ISOTIMFMT;
  frame.SetProgress(drdaerr::kConnectSending);
  ddmreq::SendConnectChain(c);
}

// Sends the whole bind without reading a reply in between; ConnectNew receives once at the end.
// The commit's progress is set before SendEndBind because RDBCMM travels in the same send.
void BindPackage(CEntryFrame& frame, CDrdaConnection& c) {
  frame.SetProgress(drdaerr::kBindBegin);
  ddmreq::SendBeginBind(c);
  frame.SetProgress(drdaerr::kBindStatements);
  for (std::uint16_t n = 1; n <= CDrdaConnection::kMaxSections; ++n) ddmreq::SendBindStatement(c, n);
  frame.SetProgress(drdaerr::kBindEnd);
  if (ddmreq::BindCommits(c)) frame.SetProgress(drdaerr::kBindCommit);
  ddmreq::SendEndBind(c);
}

// The connect chain on a new connection; a package the host does not know is bound and granted
// to everyone.
void ConnectNew(CEntryFrame& frame, CDrdaConnection& c, std::int32_t handle, const CConnectArguments& a) {
  CDrdaRequester& r = Requester();
  frame.SetStep(step::kConnectSend);
  SendConnectChain(frame, c, a);
  r.DropReplyStatus(c);
  r.DropSqlca(c);
  frame.SetStep(step::kConnectReceive);
  frame.SetProgress(drdaerr::kConnectReceiving);
  r.ReceiveConnectReply(c);
  frame.SetProgress(0);
  // The probe prepared (no SQLCA, or one without an error): the package is there.
  if (frame.LastSqlca().Succeeded()) {
    r.CheckFindings(c);
    frame.SetStep(step::kOk);
    return;
  }
  // SQLCODE -805 means the package was not found, the one error that leads to a bind. With -84 or
  // -104 the host rejected the probe's SQL text, and the connection is kept as usable. Other codes
  // leave the step at the receive stage, so the connect fails.
  if (frame.LastSqlca().sqlcode != -805) {
    if (c.sqlca && (c.sqlca->sqlcode == -84 || c.sqlca->sqlcode == -104)) frame.SetStep(step::kOk);
    return;
  }
  // The expected -805 must not remain as the connect's result, so the frame is reset and given its
  // provider kind again before the bind.
  frame.Reset();
  frame.SetProviderKind(a.providerKind);
  r.DropReplyStatus(c);
  r.DropSqlca(c);
  frame.SetStep(step::kBindSend);
  BindPackage(frame, c);
  frame.SetStep(step::kBindReceive);
  frame.SetProgress(drdaerr::kBindReceiving);
  r.ReceiveBindReply(c);
  frame.SetProgress(0);
  // A negative SQLCODE ends the connect at the bind stage; a warning, or no SQLCA at all, goes on
  // to the grant.
  if (frame.LastSqlca().Present() && frame.LastSqlca().sqlcode < 0) return;
  frame.SetStep(step::kGrant);
  // The names become part of SQL text, so they must pass a stricter test than the 18-character
  // fields: a name of 12 characters passes there and is refused here.
  if (!IsHostName(a.collection.c_str()) || !IsHostName(a.package.c_str())) throw CDRDAException(drdaerr::kBadName);
  std::string grant = "GRANT EXECUTE ON PACKAGE " + a.collection + "." + a.package + " TO PUBLIC";
  std::int32_t rows = 0;
  // Works through the handle, so the connection must already be registered.
  ExecuteImmediateCall(handle, grant.c_str(), true, &rows);
}

}  // namespace

// "QGPL" passes; null, an empty name, "MY-LIB" and a name with a dot or blank do not.
bool IsHostName(const char* name) {
  if (!name) return false;
  std::size_t n = std::strlen(name);
  if (n == 0 || n > 10) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = name[i];
    bool ok = platform::IsAsciiAlpha(c) || platform::IsAsciiDigit(c) || c == '$' || c == '#' || c == '@' || c == '_';
    if (!ok) return false;
  }
  return true;
}

void Connect(CEntryFrame& frame, const CConnectArguments& a, std::int32_t* handle) {
  CDrdaClientApp& app = App();
  frame.SetProviderKind(a.providerKind);
  const std::uint32_t pid = platform::CurrentProcessId();
  std::uint8_t session[8] = {};
  CDrdaConnection* c = nullptr;
  std::int32_t h = -1;
  bool shared = false;
  frame.Guard(nullptr, [&] {
    frame.SetStep(step::kLookUpLuAlias);
    // A known alias fills in its session and makes sharing possible; an unknown one is allocated,
    // and no shared connection is looked for.
    if (app.LookUpLuAlias(a.providerKind, pid, a.luAlias, session)) {
      frame.SetStep(step::kFindShared);
      if (CDrdaConnection* s = app.FindReusableConnection(a, pid, &h)) {
        if (handle) *handle = h;
        // Counts this connect as a further use, so the first release will not end the conversation
        // for the others.
        ++s->useCount;
        shared = true;
        frame.SetStep(step::kOk);
        return;
      }
    } else {
      frame.SetStep(step::kAllocateLuAlias);
      app.AllocateLuAlias(pid, a.luAlias, session);
    }
    frame.SetStep(step::kSignOn);
    app.SetSignon(a.location, a.userId, a.password);
    frame.SetStep(step::kCreateConnection);
    c = app.CreateConnection(frame, a, appc::kSecurityProgram, session, &h);
    // The step stays at the creation stage, which sends control to the cleanup below.
    if (!c) return;
    if (handle) *handle = h;
    frame.Attach(*c);
    // The inner guard is given the connection, which the outer one does not have.
    frame.Guard(c, [&] { ConnectNew(frame, *c, h, a); });
  });
  if (shared || frame.Step() == step::kOk || frame.Step() == step::kOkWithInfo) return;
  if (c) {
    frame.SetProviderKind(a.providerKind);
    // The frame must let go of the connection first, since dropping it destroys the object.
    frame.Detach();
    app.DropFailedConnection(h, frame.Values().appcPrimary);
  } else if (!a.luAlias.empty()) {
    // No connection was made that could release the alias, so it is given back here.
    ReleaseLuAlias(pid, a.luAlias);
  }
  if (handle) *handle = -1;
}

}  // namespace drda
