// The three entry points of the transfer library stand-in (libvqxfer32.so), over the process's
// one transfer client with the TCP transport to the test host.
#include "common/TransferLibrary.h"
#include "outside/vqxfer32/TcpTransport.h"
#include "outside/vqxfer32/TransferClient.h"
#include "platform/Export.h"

namespace {

// Never destroyed: a caller may still end its session while the process exits.
vqxfer::CTransferClient& Client() {
  static auto* client = new vqxfer::CTransferClient(std::make_unique<vqxfer::CTcpTransport>());
  return *client;
}

}  // namespace

DV_EXPORT_C std::uint16_t KTF_Request(std::uint16_t providerKind, const char* luAlias, const char* server,
                                      const char* userId, const char* password, std::uint16_t requestCode,
                                      const char* text, std::uint16_t codePage, std::uint16_t bufferLength,
                                      std::int32_t* handle) {
  return Client().Request(providerKind, luAlias, server, userId, password, requestCode, text, codePage, bufferLength,
                          handle);
}

DV_EXPORT_C std::uint16_t KTF_Fetch(std::int32_t handle, std::uint16_t fetchCode, char** record,
                                    std::uint16_t** lengths) {
  return Client().Fetch(handle, fetchCode, record, lengths);
}

DV_EXPORT_C std::uint16_t KTF_EbcdicToAnsi(std::int32_t handle, char* destination, const char* source,
                                           std::uint16_t length) {
  return Client().EbcdicToAnsi(handle, destination, source, length);
}
