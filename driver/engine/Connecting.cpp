// Opening and closing a connection's host link over DRDA.
#include <string>

#include "common/Names.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StringTable.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/SettingsProgram.h"
#include "driver/engine/WaitCursor.h"

namespace {

// The APPC mode and the type definition name of the driver's DRDA conversations.
constexpr const char* kMode = "QPCSUPP";
constexpr const char* kTypeDefinitionName = "QTDSQL400";

// The driver is read-only, and so are its conversations: the host refuses whatever would change
// it, also a text that the driver did not take for a modifying statement. Only when the host
// will not bind the driver's package on such a conversation (DRDA_Connect fails at its bind
// stage) is the package bound on a conversation of its own that allows it, closed at once.
constexpr std::int32_t kReadOnlyAccess = 0;
constexpr std::int32_t kBindAccess = 1;
constexpr std::int32_t kBindStageFailed = 260;

// The driver's SQL package by the connection's package word.
const char* PackageName(std::int16_t packageWord) {
  switch (packageWord) {
    case 1: return "QELPACKG1";
    case 2: return "QELPACKG2";
    case 3: return "QELPACKG3";
    case 4: return "QELPACKG4";
    default: return "QELPACKG0";
  }
}

}  // namespace

void CHostEngine::Connect(CConnectionView& connection, std::string_view, std::string_view, std::string_view) {
  ConnectDataSource(connection);
}

void CHostEngine::ConnectDataSource(CConnectionView& c) {
  recordedWaitCursor_ = waitCursor_;
  // The data source's keys are read afresh at every connect.
  c.SetData({});
  c.SetData(CEngineDataPtr<CConnectionData>(*this, CreateConnectionData(c)));
  if (c.Data()->sdk != 0) {
    bool started = services_.StartedSettingsProgram();
    StartProgramAndWaitForWindow(names::kSettingsWindowTitle, names::kSettingsProgram, started);
    services_.SetStartedSettingsProgram(started);
  }
  ConnectDrda(c);
}

bool CHostEngine::ConnectDrda(CConnectionView& c) {
  std::int32_t rc = CHostLibraries::kNotAvailable;
  if (CConnectionData* data = c.Data()) {
    CWaitCursorScope wait(waitCursor_);
    libraries_.LoadDrdaLibrary();
    auto connect = [&](std::int32_t* handle, std::int32_t allowUpdate) {
      return libraries_.DrdaConnect(ProviderKindFor(data->routerKind), data->luAlias.c_str(), data->rdbName.c_str(),
                                    c.Server().c_str(), kMode, kTypeDefinitionName, c.Database().c_str(),
                                    PackageName(data->packageWord), c.UserId().c_str(), c.Password().c_str(), handle,
                                    static_cast<std::uint16_t>(data->hostCodePage), data->packageWord,
                                    static_cast<std::uint16_t>(data->appcBufferLength), allowUpdate);
    };
    rc = connect(&data->drdaLinkHandle, kReadOnlyAccess);
    if (rc == kBindStageFailed) {
      std::int32_t bindHandle = -1;
      rc = connect(&bindHandle, kBindAccess);
      if (rc == 0) {
        libraries_.DrdaDisconnect(bindHandle);
        rc = connect(&data->drdaLinkHandle, kReadOnlyAccess);
      }
    }
  }
  if (rc == 0) {
    TakeIdentity(c);
    return true;
  }
  c.PostError(strings::kStateS1000, static_cast<std::int16_t>(rc), strings::kNoMessage);
  throw CODBCException(SQL_ERROR);
}

bool CHostEngine::IsDrdaPath(const CConnectionView& connection) {
  const CConnectionData* data = connection.Data();
  if (data == nullptr) return false;
  switch (data->configuredAccessPath) {
    case AccessPath::Drda:
    case AccessPath::Automatic: return true;
    case AccessPath::Transfer: return data->readOnly == 0;
    default: return false;
  }
}

// The link's result does not matter to the caller: the connection closes either way.
void CHostEngine::Disconnect(CConnectionView& connection) {
  if (IsDrdaPath(connection)) DisconnectDrda(connection);
}

bool CHostEngine::DisconnectDrda(CConnectionView& c) {
  CConnectionData* data = c.Data();
  if (data == nullptr) return false;
  CWaitCursorScope wait(waitCursor_);
  return libraries_.DrdaDisconnect(data->drdaLinkHandle) == 0;
}
