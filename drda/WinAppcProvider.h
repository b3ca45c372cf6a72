// The WinAPPC provider (kind 2): the verb blocks ALLOCATE, SEND_DATA, RECEIVE_AND_WAIT and
// DEALLOCATE issued in the conversation's LU-alias session through VQALIA32's
// PerformWinAppcVerb, and the translation tables that WinCSV builds for the conversation's CCSID.
#pragma once

#include "drda/AppcProvider.h"

namespace drda {

class CWinAppcProvider final : public CAppcProvider {
 public:
  explicit CWinAppcProvider(CAppcConversation& conversation);

  void Allocate(const CAllocateRequest& request) override;
  void CheckSend() override;
  void CheckReceive() override;
  std::uint16_t NothingToSendCode() const override { return appc::kApStateCheck; }
  void Send(std::span<const std::uint8_t> chunk) override;
  CReceivedPiece Receive(const CReceiveRequest& request) override;
  void Deallocate(std::uint8_t type) override;
  bool GetTables(platform::ByteTable& ebcdicToOem, platform::ByteTable& oemToEbcdic) override;
  bool UsesLuAliasSession() const override { return true; }
  AppcWindow SessionWindow() const override;
  bool IsProgramError(std::uint16_t primary) const override { return primary == appc::kApProgErrorNoTrunc; }
  bool IsAllocationFailure(std::uint16_t primary) const override { return primary == appc::kApAllocationError; }

 private:
  // Issues a verb through VQALIA32 and traces its codes; false when it was not issued. The codes
  // of a verb that was issued become the provider's.
  bool Issue(void* block, const std::uint8_t primaryRc[2], const std::uint8_t secondaryRc[4]);

  CAppcConversation& conversation_;
  WinAppcVerbResults results_{};
};

}  // namespace drda
