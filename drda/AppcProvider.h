// The APPC product family behind one conversation. Each family has one implementation: the
// IBM-interface entry points EHNAPPC_ and EHNDT_ (provider kinds 1, 3 and 4,
// drda/EhnAppcProvider.h), and WinAPPC verb blocks issued through VQALIA32 with WinCSV's
// translation tables (kind 2, drda/WinAppcProvider.h); any other kind has a provider whose every
// verb fails with code 2048. A conversation makes its provider at construction and issues every
// verb through it; the provider keeps the conversation identifier and the codes of the last verb,
// and writes every verb to the APPC trace.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "common/AppcProviders.h"
#include "platform/CodePage.h"

namespace drda {

class CAppcConversation;

// What an allocation asks for.
struct CAllocateRequest {
  std::uint16_t bufferLength = 0;
  bool mapped = false;
  bool confirm = false;
  std::string_view location, tpName, mode;
  std::uint8_t security = appc::kSecurityProgram;
  std::string_view userId, password;
  std::uint16_t pipLength = 0;
  const void* pipData = nullptr;
};

// One receive of a reply.
struct CReceiveRequest {
  bool fill = true;                                    // logical records rather than buffers
  bool untilSend = true;                               // the reply ends when the partner turns the conversation
  std::span<std::uint8_t> area;                        // where the data goes; its size is the maximum length
  std::chrono::steady_clock::time_point lastProgress;  // when data last arrived
};

struct CReceivedPiece {
  std::uint16_t length = 0;  // as the provider reported it (the conversation checks it)
  bool replyComplete = false;
};

// How long a receive waits without data, and how often it asks to turn the conversation.
struct CReceiveLimits {
  std::chrono::milliseconds idle{300000};
  unsigned prepareAttempts = 8;
};
CReceiveLimits& ReceiveLimits();

class CAppcProvider {
 public:
  virtual ~CAppcProvider() = default;

  // Binds the family's libraries (at every allocation) and allocates the conversation;
  // CAPPCException when the family or the partner refuses.
  virtual void Allocate(const CAllocateRequest& request) = 0;
  // Throws CAPPCException 2048 when the family cannot send or receive.
  virtual void CheckSend() = 0;
  virtual void CheckReceive() = 0;
  // The code an empty request fails with when no verb has failed before.
  virtual std::uint16_t NothingToSendCode() const = 0;
  virtual void Send(std::span<const std::uint8_t> chunk) = 0;
  virtual CReceivedPiece Receive(const CReceiveRequest& request) = 0;
  virtual void Deallocate(std::uint8_t type) = 0;
  // The tables between EBCDIC and the OEM code page; false for a family without tables.
  virtual bool GetTables(platform::ByteTable& ebcdicToOem, platform::ByteTable& oemToEbcdic) = 0;
  // Whether the conversation runs in an LU-alias session (and keeps its identifier, alias and
  // CCSID from the allocation on), and the window of that session.
  virtual bool UsesLuAliasSession() const = 0;
  virtual AppcWindow SessionWindow() const = 0;
  // What the family's primary codes mean: the partner's program error (its reply follows), and a
  // failed allocation (there is no conversation to deallocate).
  virtual bool IsProgramError(std::uint16_t primary) const = 0;
  virtual bool IsAllocationFailure(std::uint16_t primary) const = 0;

  std::uint32_t ConversationId() const { return conversationId_; }
  std::uint16_t PrimaryCode() const { return primary_; }
  std::uint32_t SecondaryCode() const { return secondary_; }

 protected:
  std::uint32_t conversationId_ = appc::kNoConversation;
  std::uint16_t primary_ = 0;
  std::uint32_t secondary_ = 0;
};

// The provider of a conversation of the given kind.
std::unique_ptr<CAppcProvider> MakeAppcProvider(std::uint16_t providerKind, CAppcConversation& conversation);

}  // namespace drda
