// Transfer requests of a connection: opened with the connection's keys and identity, finished
// with codes 4 and 7, and the session's end when an environment goes.
#include "driver/engine/HostEngine.h"

std::uint16_t CHostEngine::OpenTransferRequest(const CConnectionView& c, const char* text, std::int32_t& handle) {
  const CConnectionData* data = c.Data();
  if (data == nullptr) return CHostLibraries::kTransferNotAvailable;
  return libraries_.KtfRequest(data->routerKind, data->luAlias.c_str(), c.Server().c_str(), c.UserId().c_str(),
                               c.Password().c_str(), xferlib::kOpen, text,
                               static_cast<std::uint16_t>(data->hostCodePage),
                               static_cast<std::uint16_t>(data->appcBufferLength), &handle);
}

void CHostEngine::FinishTransferRequest(const CConnectionView& c, std::int32_t& handle) {
  if (const CConnectionData* data = c.Data()) {
    for (std::uint16_t code : {xferlib::kFinish, xferlib::kRelease})
      libraries_.KtfRequest(data->routerKind, data->luAlias.c_str(), c.Server().c_str(), c.UserId().c_str(),
                            c.Password().c_str(), code, "", static_cast<std::uint16_t>(data->hostCodePage), 0, &handle);
  }
  handle = -1;
}

// The wrapper sends nothing when the library was never loaded.
void CHostEngine::EndTransferSession() {
  std::int32_t handle = -1;
  libraries_.KtfRequest(0, "", "", "", "", xferlib::kEnd, "", 0, 0, &handle);
}
