/*
 * Chooses the provider implementation for a conversation by its kind and holds the receive limits
 * they share. An unknown kind still gets an object, so constructing a conversation succeeds and
 * the failure appears at its first verb.
 */
#include "drda/AppcProvider.h"

#include "drda/DrdaExceptions.h"
#include "drda/EhnAppcProvider.h"
#include "drda/WinAppcProvider.h"

namespace drda {
namespace {

// A kind that no provider serves: every verb fails as a missing provider.
class CMissingProvider final : public CAppcProvider {
 public:
  // Being noreturn, it lets Receive go without a return value.
  [[noreturn]] static void Missing() { throw CAPPCException(appcerr::kProviderMissing, 0); }
  void Allocate(const CAllocateRequest&) override { Missing(); }
  void CheckSend() override { Missing(); }
  void CheckReceive() override { Missing(); }
  std::uint16_t NothingToSendCode() const override { return appcerr::kProviderMissing; }
  void Send(std::span<const std::uint8_t>) override { Missing(); }
  CReceivedPiece Receive(const CReceiveRequest&) override { Missing(); }
  void Deallocate(std::uint8_t) override { Missing(); }
  // Texts pass untranslated.
  bool GetTables(platform::ByteTable&, platform::ByteTable&) override { return false; }
  bool UsesLuAliasSession() const override { return false; }
  AppcWindow SessionWindow() const override { return nullptr; }
  bool IsProgramError(std::uint16_t) const override { return false; }
  bool IsAllocationFailure(std::uint16_t) const override { return false; }
};

}  // namespace

CReceiveLimits& ReceiveLimits() {
  // Created on first use; callers get a reference, so a change is seen by all later receives.
  static CReceiveLimits limits;
  return limits;
}

std::unique_ptr<CAppcProvider> MakeAppcProvider(std::uint16_t providerKind, CAppcConversation& conversation) {
  // Kinds 1, 3 and 4 share one class, which is told the kind because the library to load depends
  // on it.
  switch (providerKind) {
    case 1:
    case 3:
    case 4: return std::make_unique<CEhnAppcProvider>(providerKind, conversation);
    case 2: return std::make_unique<CWinAppcProvider>(conversation);
    default: return std::make_unique<CMissingProvider>();
  }
}

}  // namespace drda
