// The library's application object: the registry of this process's host connections, the
// sign-on values of the connection being created, the LU-alias sessions and the traces.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "drda/DrdaConnection.h"

namespace drda {

class CEntryFrame;

// Everything a connect names; two connects share a conversation only when all of it is equal.
struct CConnectArguments {
  std::uint16_t providerKind = 0;
  std::string luAlias, rdbName, location, mode, typdefnam, collection, package, userId, password;
  std::uint16_t ccsid = 0;
  std::int32_t isolation = 0;
  std::uint16_t queryBlockSize = 0;
  bool allowUpdate = false;
  bool operator==(const CConnectArguments&) const = default;
};

class CDrdaClientApp {
 public:
  CDrdaClientApp();   // InitInstance
  ~CDrdaClientApp();  // ExitInstance
  CDrdaClientApp(const CDrdaClientApp&) = delete;
  CDrdaClientApp& operator=(const CDrdaClientApp&) = delete;

  void SetSignon(const std::string& location, const std::string& userId, const std::string& password);
  // Registers a connection; a handle that is already registered is refused (CDRDAException).
  void AddConnection(std::int32_t handle, std::unique_ptr<CDrdaConnection> connection,
                     const CConnectArguments& arguments);
  bool RemoveConnection(std::int32_t handle);
  CDrdaConnection* FindConnection(std::int32_t handle);
  CDrdaConnection* FindReusableConnection(const CConnectArguments& arguments, std::uint32_t processId,
                                          std::int32_t* handle);
  CDrdaConnection* FindConnectionByLocation(const char* location);
  // Creates and allocates a connection's conversation and registers it, reporting the stages to
  // the connect's frame; null when that fails (the failure's codes are not kept).
  CDrdaConnection* CreateConnection(CEntryFrame& frame, const CConnectArguments& arguments, std::uint8_t security,
                                    const std::uint8_t session[8], std::int32_t* handle);
  // Releases one use of a connection; the last use deallocates it. CAPPCException when the
  // deallocation fails (the connection is then unregistered all the same: it cannot be used).
  void ReleaseConnection(std::int32_t handle, std::uint8_t deallocationType);
  // Gives up the connection of a failed connect; a conversation whose allocation failed (the
  // APPC code says so) is not deallocated.
  void DropFailedConnection(std::int32_t handle, std::uint16_t appcPrimary);

  bool LookUpLuAlias(std::uint16_t providerKind, std::uint32_t processId, const std::string& alias,
                     std::uint8_t session[8]);
  void AllocateLuAlias(std::uint32_t processId, const std::string& alias, std::uint8_t session[8]);
  void ReleaseLuAlias(const CDrdaConnection& connection);

  void StartTraces();
  void EndTraces();
  std::size_t ConnectionCount() const { return registry_.size(); }

 private:
  struct CEntry {
    std::unique_ptr<CDrdaConnection> connection;
    CConnectArguments arguments;
  };
  std::string location_, userId_, password_;
  std::string tpName_ = "    ";
  std::map<std::int32_t, CEntry> registry_;
  bool appcTraceAttached_ = false;
};

CDrdaClientApp& App();

}  // namespace drda
