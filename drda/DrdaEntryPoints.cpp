// The DRDA_ entry points. Every one runs its work inside one shared frame: the error state is
// reset (DRDA_Fetch keeps it), the handle is looked up and the section checked, and every
// exception of the work is caught here and kept in the error state; the entry point returns
// the code of the step reached.
#include <cstring>
#include <new>
#include <string>

#include "common/DrdaLibrary.h"
#include "drda/DrdaClientApp.h"
#include "drda/DrdaExceptions.h"
#include "drda/DrdaOperations.h"
#include "drda/DrdaRequester.h"
#include "platform/Export.h"
#include "platform/Process.h"

namespace drda {
namespace {

struct CFrameOptions {
  bool keepState = false;         // DRDA_Fetch
  bool unknownHandleIsOk = false;  // DRDA_Disconnect, DRDA_Close
  bool checkSection = false;
  bool isFetch = false;
};

// Runs work, keeping what an exception reports. A partner's program error leaves its reply
// still to be read: it is read here, so that the conversation stays in step and its SQLCA
// explains the failure.
template <class Work>
void Guarded(CErrorState& e, CDrdaConnection* connection, bool isFetch, Work&& work) {
  try {
    work();
  } catch (const CAPPCException& x) {
    e.Values().appcPrimary = x.Code();
    e.Values().appcSecondary = x.Secondary();
    if (connection) Requester().DrainReply(*connection, x.Code());
  } catch (const CDRDAException& x) {
    e.SetDrdaCode(x.Code());
    if (isFetch && x.Code() == drdaerr::kEndOfData) e.SetStep(step::kEndOfData);
  } catch (const std::bad_alloc&) {
    e.Values().appcPrimary = appcerr::kNoMemory;
  } catch (...) {
  }
}

template <class Work>
std::uint16_t RunFrame(std::int32_t handle, std::uint32_t section, CFrameOptions options, Work&& work) {
  CErrorState& e = Requester().Errors();
  if (!options.keepState) e.Reset();
  e.SetStep(step::kLookUpHandle);
  CDrdaConnection* c = App().FindConnection(handle);
  if (!c) {
    if (options.unknownHandleIsOk) e.SetStep(step::kOk);
    return e.GetReturnCode();
  }
  e.Values().providerKind = c->ProviderKind();
  if (options.checkSection) {
    std::uint16_t s = static_cast<std::uint16_t>(section & 0xFFFF);
    if (s == 0 || s > c->SlotCount()) {
      e.SetStep(step::kInvalidSection);
      return e.GetReturnCode();
    }
    if (!c->Cursor(s)) {
      e.SetStep(step::kSectionFree);
      return e.GetReturnCode();
    }
  }
  Guarded(e, c, options.isFetch, [&] { work(*c); });
  return e.GetReturnCode();
}

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

std::uint16_t ExecDirectEntry(std::int32_t handle, const char* sql, std::int32_t autocommit, std::int32_t* rowCount) {
  return RunFrame(handle, 0, {}, [&](CDrdaConnection& c) { ExecuteImmediate(c, sql, autocommit != 0, rowCount); });
}

std::uint16_t ConnectEntry(std::int32_t providerKind, const char* luAlias, const char* rdbName, const char* location,
                           const char* mode, const char* typdefnam, const char* collection, const char* package,
                           const char* userId, const char* password, std::int32_t* handle, std::uint16_t ccsid,
                           std::int32_t isolation, std::uint16_t queryBlockSize, std::int32_t allowUpdate) {
  CDrdaClientApp& app = App();
  CDrdaRequester& r = Requester();
  CErrorState& e = r.Errors();
  e.Reset();
  const std::uint16_t kind = static_cast<std::uint16_t>(providerKind);
  e.Values().providerKind = kind;
  CConnectArguments a;
  a.providerKind = kind;
  a.luAlias = Text(luAlias);
  a.rdbName = Text(rdbName);
  a.location = Text(location);
  a.mode = Text(mode);
  a.typdefnam = Text(typdefnam);
  a.collection = Text(collection);
  a.package = Text(package);
  a.userId = Text(userId);
  a.password = Text(password);
  a.ccsid = ccsid;
  a.isolation = isolation;
  a.queryBlockSize = queryBlockSize;
  a.allowUpdate = allowUpdate != 0;
  const std::uint32_t pid = platform::CurrentProcessId();
  std::uint8_t session[8] = {};
  CDrdaConnection* c = nullptr;
  std::int32_t h = -1;
  bool shared = false;
  Guarded(e, nullptr, false, [&] {
    e.SetStep(step::kLookUpLuAlias);
    if (app.LookUpLuAlias(kind, pid, a.luAlias, session)) {
      e.SetStep(step::kFindShared);
      if (CDrdaConnection* s = app.FindReusableConnection(a, pid, &h)) {
        if (handle) *handle = h;
        ++s->useCount;
        shared = true;
        e.SetStep(step::kOk);
        return;
      }
    } else {
      e.SetStep(step::kAllocateLuAlias);
      app.AllocateLuAlias(pid, a.luAlias, session);
    }
    e.SetStep(step::kSignOn);
    app.SetSignon(a.location, a.userId, a.password);
    e.SetStep(step::kCreateConnection);
    c = app.CreateConnection(a, 2, session, &h);
    if (!c) return;
    if (handle) *handle = h;
    Guarded(e, c, false, [&] {
      e.SetStep(step::kConnectSend);
      BuildConnectChain(*c, a);
      r.DropReplyStatus(*c);
      r.DropSqlca(*c);
      e.SetStep(step::kConnectReceive);
      r.ReceiveConnectReply(*c);
      const CSqlca& last = e.Values().lastSqlca;
      // The probe prepared (no SQLCA, or one without an error): the package is there.
      if (!last.Present() || last.sqlcode >= 0) {
        r.CheckFindings(*c);
        e.SetStep(step::kOk);
        return;
      }
      if (last.sqlcode != -805) {
        if (c->sqlca && (c->sqlca->sqlcode == -84 || c->sqlca->sqlcode == -104)) e.SetStep(step::kOk);
        return;
      }
      // The host does not know the package: bind it and let everyone run it.
      e.Reset();
      e.Values().providerKind = kind;
      r.DropReplyStatus(*c);
      r.DropSqlca(*c);
      e.SetStep(step::kBindSend);
      BindPackage(*c);
      e.SetStep(step::kBindReceive);
      r.ReceiveBindReply(*c);
      const CSqlca& bound = e.Values().lastSqlca;
      if (bound.Present() && bound.sqlcode < 0) return;
      e.SetStep(step::kGrant);
      if (!IsHostName(collection) || !IsHostName(package)) throw CDRDAException(drdaerr::kBadName);
      std::string grant = "GRANT EXECUTE ON PACKAGE " + a.collection + "." + a.package + " TO PUBLIC";
      std::int32_t rows = 0;
      ExecDirectEntry(h, grant.c_str(), 1, &rows);
    });
  });
  if (shared) return e.GetReturnCode();
  if (e.Step() != step::kOk && e.Step() != step::kOkWithInfo) {
    if (c) {
      e.Values().providerKind = kind;
      e.Save();
      app.DropFailedConnection(kind, h);
      e.Restore();
    } else if (!a.luAlias.empty()) {
      ReleaseLuAliasSession(pid, a.luAlias.c_str());
    }
    if (handle) *handle = -1;
  }
  return e.GetReturnCode();
}

}  // namespace
}  // namespace drda

using namespace drda;

DV_EXPORT_C std::uint16_t DRDA_EbcdicToAnsi(std::int32_t handle, char* destination, const char* source,
                                            std::uint16_t length) {
  CDrdaConnection* c = App().FindConnection(handle);
  if (!c || !destination || !source) return 0;
  try {
    c->ToAnsi(destination, source, length);
  } catch (...) {
  }
  return 0;
}

DV_EXPORT_C std::uint16_t DRDA_Connect(std::int32_t providerKind, const char* luAlias, const char* rdbName,
                                       const char* location, const char* mode, const char* typdefnam,
                                       const char* collection, const char* package, const char* userId,
                                       const char* password, std::int32_t* handle, std::uint16_t ccsid,
                                       std::int32_t isolation, std::uint16_t queryBlockSize, std::int32_t allowUpdate) {
  return ConnectEntry(providerKind, luAlias, rdbName, location, mode, typdefnam, collection, package, userId,
                      password, handle, ccsid, isolation, queryBlockSize, allowUpdate);
}

DV_EXPORT_C std::uint16_t DRDA_Disconnect(std::int32_t handle) {
  CErrorState& e = Requester().Errors();
  e.Reset();
  e.SetStep(step::kDisconnect);
  if (CDrdaConnection* c = App().FindConnection(handle)) e.Values().providerKind = c->ProviderKind();
  Guarded(e, nullptr, false, [&] {
    App().ReleaseConnection(handle, 2);
    e.SetStep(step::kOk);
  });
  return e.GetReturnCode();
}

DV_EXPORT_C std::uint16_t DRDA_PrepareSelect(std::int32_t handle, const char* sql, std::int16_t* section,
                                             std::int16_t* columnCount) {
  return RunFrame(handle, 0, {}, [&](CDrdaConnection& c) { PrepareStatement(c, sql, section, columnCount, true); });
}

DV_EXPORT_C std::uint16_t DRDA_PrepareExecute(std::int32_t handle, const char* sql, std::int16_t* section) {
  return RunFrame(handle, 0, {}, [&](CDrdaConnection& c) { PrepareStatement(c, sql, section, nullptr, false); });
}

DV_EXPORT_C std::uint16_t DRDA_Select(std::int32_t handle, std::int32_t section) {
  CFrameOptions o;
  o.checkSection = true;
  return RunFrame(handle, static_cast<std::uint32_t>(section), o, [&](CDrdaConnection& c) {
    OpenQuery(c, static_cast<std::uint16_t>(section), nullptr, 0, false);
  });
}

DV_EXPORT_C std::uint16_t DRDA_SelectWithParams(std::int32_t handle, std::int32_t section, ParameterEntry* parameters,
                                                std::int32_t count) {
  CFrameOptions o;
  o.checkSection = true;
  return RunFrame(handle, static_cast<std::uint32_t>(section), o, [&](CDrdaConnection& c) {
    OpenQuery(c, static_cast<std::uint16_t>(section), parameters, count, true);
  });
}

DV_EXPORT_C std::uint16_t DRDA_Execute(std::int32_t handle, std::int32_t section, std::int32_t autocommit,
                                       std::int32_t* rowCount) {
  CFrameOptions o;
  o.checkSection = true;
  return RunFrame(handle, static_cast<std::uint32_t>(section), o, [&](CDrdaConnection& c) {
    ExecuteStatement(c, static_cast<std::uint16_t>(section), autocommit != 0, rowCount, nullptr, 0, false);
  });
}

DV_EXPORT_C std::uint16_t DRDA_ExecuteWithParams(std::int32_t handle, std::int32_t section, std::int32_t autocommit,
                                                 std::int32_t* rowCount, ParameterEntry* parameters,
                                                 std::int32_t count) {
  CFrameOptions o;
  o.checkSection = true;
  return RunFrame(handle, static_cast<std::uint32_t>(section), o, [&](CDrdaConnection& c) {
    ExecuteStatement(c, static_cast<std::uint16_t>(section), autocommit != 0, rowCount, parameters, count, true);
  });
}

DV_EXPORT_C std::uint16_t DRDA_ExecDirect(std::int32_t handle, const char* sql, std::int32_t autocommit,
                                          std::int32_t* rowCount) {
  return ExecDirectEntry(handle, sql, autocommit, rowCount);
}

DV_EXPORT_C std::uint16_t DRDA_DescribeColumn(std::int32_t handle, std::int32_t section, std::int32_t column,
                                              ColumnDescription* description) {
  CFrameOptions o;
  o.checkSection = true;
  return RunFrame(handle, static_cast<std::uint32_t>(section), o, [&](CDrdaConnection& c) {
    CDrdaCursor& cursor = *c.Cursor(static_cast<std::uint16_t>(section));
    std::uint32_t n = static_cast<std::uint32_t>(column) & 0xFFFF;
    if (n == 0 || n > cursor.columns.size()) {
      Requester().Errors().SetStep(step::kInvalidColumn);
      return;
    }
    DescribeColumn(cursor, static_cast<std::uint16_t>(n), description);
    Requester().Errors().SetStep(step::kOk);
  });
}

DV_EXPORT_C std::uint16_t DRDA_Fetch(std::int32_t handle, std::int32_t section, char** row,
                                     std::uint16_t** columnEnds) {
  CFrameOptions o;
  o.keepState = true;
  o.checkSection = true;
  o.isFetch = true;
  return RunFrame(handle, static_cast<std::uint32_t>(section), o, [&](CDrdaConnection& c) {
    FetchRow(c, static_cast<std::uint16_t>(section), row, columnEnds);
  });
}

DV_EXPORT_C std::uint16_t DRDA_Commit(std::int32_t handle) {
  return RunFrame(handle, 0, {}, [&](CDrdaConnection& c) { CommitWork(c); });
}

DV_EXPORT_C std::uint16_t DRDA_Rollback(std::int32_t handle) {
  return RunFrame(handle, 0, {}, [&](CDrdaConnection& c) { RollbackWork(c); });
}

DV_EXPORT_C std::uint16_t DRDA_Close(std::int32_t handle, std::int32_t section, std::int32_t release) {
  CFrameOptions o;
  o.checkSection = true;
  o.unknownHandleIsOk = true;
  return RunFrame(handle, static_cast<std::uint32_t>(section), o, [&](CDrdaConnection& c) {
    CloseQuery(c, static_cast<std::uint16_t>(section), release != 0);
  });
}

DV_EXPORT_C void DRDA_ErrorMsg(char* buffer, std::uint16_t* length) {
  if (!buffer || !length || *length == 0) return;
  std::string text;
  try {
    text = Requester().Errors().GetErrorText();
  } catch (...) {
    return;
  }
  if (text.size() < *length) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    *length = static_cast<std::uint16_t>(text.size() + 1);
  } else {
    std::memcpy(buffer, text.data(), *length - 1u);
    buffer[*length - 1] = '\0';
  }
}

DV_EXPORT_C std::uint16_t DRDA_OSVersion(const char* location, std::int16_t* level) {
  if (!level) return drdalib::kOk;
  CDrdaConnection* c = App().FindConnectionByLocation(location);
  if (!c) return drdalib::kSectionFree;
  static constexpr const char* kLevels[] = {"QSQ02010", "QSQ02020", "QSQ02030", "QSQ03005", "QSQ03010"};
  for (std::int16_t i = 0; i < 5; ++i) {
    if (c->server.prdid == kLevels[i]) {
      *level = i;
      return drdalib::kOk;
    }
  }
  return drdalib::kSectionFree;
}
