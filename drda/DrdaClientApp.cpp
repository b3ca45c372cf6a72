/*
 * Owns the process's host connections and decides when one is shared, released or ended. A connect
 * looks for a reusable entry, or stores the sign-on values with SetSignon and then calls
 * CreateConnection, which reads them, allocates the conversation and registers it under its
 * conversation id. The registry owns the connection objects, so pointers handed out here are valid
 * only until the entry is removed. A connection's useCount holds the uses beyond the first, and
 * the release that finds it at zero ends the conversation.
 */
#include "drda/DrdaClientApp.h"

#include "drda/AppcProviderBinding.h"
#include "drda/CcsidTables.h"
#include "drda/DrdaExceptions.h"
#include "drda/DrdaRequester.h"
#include "drda/EntryFrame.h"
#include "drda/LuAliasLibrary.h"
#include "drda/TraceHooks.h"
#include "platform/AsciiText.h"
#include "platform/Process.h"

namespace drda {
namespace {

// The DRDA server's transaction program name, already EBCDIC.
constexpr char kDrdaTransactionProgram[] = "\x07\xF6\xC4\xC2";

}  // namespace

// Built on the first call and destroyed at process exit, which is when the open conversations are
// ended.
CDrdaClientApp& App() {
  static CDrdaClientApp app;
  return app;
}

CDrdaClientApp::CDrdaClientApp() {
  // What the exit still uses is made first, so that it is destroyed after this object.
  Requester();
  AppcProviders();
  // Called only so that the table cache exists by now; the size is not used.
  CcsidTableCacheSize();
  StartTraces();
}

// The order matters: conversations are ended while their providers are still loaded, the
// connection objects go next, and the providers are unloaded last.
CDrdaClientApp::~CDrdaClientApp() {
  EndTraces();
  try {
    for (auto& [handle, entry] : registry_) {
      CDrdaConnection& c = *entry.connection;
      if (c.useCount > 0) {
        --c.useCount;  // another user of the process still holds it
        continue;
      }
      c.Deallocate(appc::kDeallocateAbend);
      ReleaseLuAlias(c);
    }
  } catch (...) {
  }
  for (auto& [handle, entry] : registry_) {
    // Connections still in use keep their conversation; the object goes with the library.
    (void)handle;
    entry.connection.reset();
  }
  registry_.clear();
  ClearCcsidTableCache();
  location_.clear();
  userId_.clear();
  password_.clear();
  UnloadAppcProviders();
}

// These values belong to the connect in progress and are overwritten by the next one, so
// CreateConnection must follow before another sign-on is stored.
void CDrdaClientApp::SetSignon(const std::string& location, const std::string& userId, const std::string& password) {
  location_ = platform::AsciiUpperCopy(location);
  userId_ = platform::AsciiUpperCopy(userId);
  password_ = platform::AsciiUpperCopy(password);
  // The length is given because the program name is four raw bytes and not text.
  tpName_.assign(kDrdaTransactionProgram, 4);
}

void CDrdaClientApp::AddConnection(std::int32_t handle, std::unique_ptr<CDrdaConnection> connection,
                                   const CConnectArguments& arguments) {
  // Tested before the assignment, which would otherwise replace the registered entry and destroy
  // its connection. On refusal the connection passed in is destroyed with the argument.
  if (registry_.count(handle)) throw CDRDAException(drdaerr::kHandleInUse);
  registry_[handle] = CEntry{std::move(connection), arguments};
}

// Erasing the entry also destroys the connection, without deallocating its conversation here;
// callers do that first where it is needed. An unknown handle gives false.
bool CDrdaClientApp::RemoveConnection(std::int32_t handle) { return registry_.erase(handle) > 0; }

CDrdaConnection* CDrdaClientApp::FindConnection(std::int32_t handle) {
  auto it = registry_.find(handle);
  return it == registry_.end() ? nullptr : it->second.connection.get();
}

// The sign-on names are kept upper-cased and compared exactly, so that only a connect that
// names them in upper case shares; every other argument must be the same as it was given.
static bool Shares(const CConnectArguments& stored, const CConnectArguments& a) {
  return a.providerKind == stored.providerKind && a.location == platform::AsciiUpperCopy(stored.location) &&
         a.collection == platform::AsciiUpperCopy(stored.collection) &&
         a.package == platform::AsciiUpperCopy(stored.package) && a.userId == platform::AsciiUpperCopy(stored.userId) &&
         a.password == platform::AsciiUpperCopy(stored.password) && a.luAlias == stored.luAlias &&
         a.rdbName == stored.rdbName && a.mode == stored.mode && a.typdefnam == stored.typdefnam &&
         a.ccsid == stored.ccsid && a.isolation == stored.isolation && a.queryBlockSize == stored.queryBlockSize &&
         a.allowUpdate == stored.allowUpdate;
}

// Takes the first match in handle order and leaves useCount alone; the caller that decides to
// share must raise it.
CDrdaConnection* CDrdaClientApp::FindReusableConnection(const CConnectArguments& arguments, std::uint32_t processId,
                                                        std::int32_t* handle) {
  for (auto& [h, entry] : registry_) {
    if (entry.connection->ProcessId() == processId && Shares(entry.arguments, arguments)) {
      if (handle) *handle = h;
      return entry.connection.get();
    }
  }
  return nullptr;
}

// With several connections to one location, the one with the lowest handle is returned.
CDrdaConnection* CDrdaClientApp::FindConnectionByLocation(const char* location) {
  if (!location) return nullptr;
  for (auto& [h, entry] : registry_)
    if (entry.connection->Location() == location) return entry.connection.get();
  return nullptr;
}

CDrdaConnection* CDrdaClientApp::CreateConnection(CEntryFrame& frame, const CConnectArguments& a, std::uint8_t security,
                                                  const std::uint8_t session[8], std::int32_t* handle) {
  try {
    frame.SetProgress(drdaerr::kCreatingConnection);
    auto c = std::make_unique<CDrdaConnection>(a.providerKind);
    frame.SetProgress(drdaerr::kAllocatingConversation);
    c->ExtendedAllocate(a.queryBlockSize, false, false, location_, tpName_, a.mode, security, userId_, password_, 0,
                        nullptr, session, a.luAlias, a.ccsid);
    frame.SetProgress(drdaerr::kRegisteringConnection);
    // The conversation id doubles as the handle the caller gets, so its uniqueness has to be
    // checked here before registration.
    std::int32_t h = static_cast<std::int32_t>(c->ConversationId());
    if (registry_.count(h)) {
      // Never two connections under one handle: the new conversation is given up.
      c->Deallocate(appc::kDeallocateAbend);
      throw CDRDAException(drdaerr::kHandleInUse);
    }
    // Taken before the move, which leaves c empty.
    CDrdaConnection* raw = c.get();
    AddConnection(h, std::move(c), a);
    *handle = h;
    return raw;
  } catch (...) {
    return nullptr;
  }
}

// After one connect and two that share it, useCount is 2: two releases bring it to 0 and the third
// deallocates. Each release also gives back one use of the LU alias. An unknown handle is ignored.
void CDrdaClientApp::ReleaseConnection(std::int32_t handle, std::uint8_t type) {
  CDrdaConnection* c = FindConnection(handle);
  if (!c) return;
  if (c->useCount > 0) {
    if (!c->LuAlias().empty()) drda::ReleaseLuAlias(platform::CurrentProcessId(), c->LuAlias());
    --c->useCount;
    return;
  }
  try {
    c->Deallocate(type);
  } catch (...) {
    // A conversation that cannot be ended cleanly is of no further use to anyone.
    ReleaseLuAlias(*c);
    RemoveConnection(handle);
    throw;
  }
  // The alias is read from the connection, so it must be released before the entry, and the object
  // with it, is removed.
  ReleaseLuAlias(*c);
  RemoveConnection(handle);
}

void CDrdaClientApp::DropFailedConnection(std::int32_t handle, std::uint16_t appcPrimary) {
  CDrdaConnection* c = FindConnection(handle);
  if (!c) return;
  // Others still use this connection, so only one use is given back and the conversation stays.
  if (c->useCount > 0) {
    try {
      ReleaseConnection(handle, appc::kDeallocateAbend);
    } catch (...) {
    }
    return;
  }
  // Where the allocation itself failed there is no conversation to end. In other cases the
  // deallocation is tried, and its failure is ignored because the connection is dropped anyway.
  const bool allocationError = c->Provider().IsAllocationFailure(appcPrimary);
  if (!allocationError) {
    try {
      c->Deallocate(appc::kDeallocateAbend);
    } catch (...) {
    }
  }
  ReleaseLuAlias(*c);
  RemoveConnection(handle);
}

bool CDrdaClientApp::LookUpLuAlias(std::uint16_t providerKind, std::uint32_t processId, const std::string& alias,
                                   std::uint8_t session[8]) {
  return FindLuAlias(providerKind, processId, alias, session);
}

// Turns a nonzero return code of the alias library into an exception, so that the connect's guard
// can record it.
void CDrdaClientApp::AllocateLuAlias(std::uint32_t processId, const std::string& alias, std::uint8_t session[8]) {
  std::uint16_t rc = drda::AllocateLuAlias(processId, alias, session);
  if (rc != 0) throw CDRDAException(rc);
}

void CDrdaClientApp::ReleaseLuAlias(const CDrdaConnection& c) {
  if (!c.LuAlias().empty()) drda::ReleaseLuAlias(platform::CurrentProcessId(), c.LuAlias());
}

// The flag remembers whether a writer was attached, so that EndTraces detaches only what was
// attached here.
void CDrdaClientApp::StartTraces() {
  if (CAppcTrace* appcTrace = StartTraceWriters()) {
    AttachAppcTrace(appcTrace);
    appcTraceAttached_ = true;
  }
}

void CDrdaClientApp::EndTraces() {
  // VQALIA32 lets go of the APPC trace before it is deleted.
  if (appcTraceAttached_) DetachAppcTrace();
  appcTraceAttached_ = false;
  EndTraceWriters();
}

}  // namespace drda
