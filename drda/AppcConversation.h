// One APPC basic conversation with the host's DRDA server, through the provider family of the
// connection's kind (drda/AppcProvider.h). The conversation is also the buffer that holds the
// request being built and the replies received, and it translates text between ANSI and the
// host's EBCDIC.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/AppcProviders.h"
#include "drda/AppcBuffer.h"
#include "drda/AppcProvider.h"
#include "platform/CodePage.h"

namespace drda {

class CAppcConversation : public CAppcBuffer {
 public:
  explicit CAppcConversation(std::uint16_t providerKind);
  ~CAppcConversation() override;

  // The window handed to the provider with every verb.
  virtual AppcWindow GetOwnerWindow() = 0;

  void ExtendedAllocate(std::uint16_t bufferLength, bool mapped, bool confirm, const std::string& location,
                        std::string_view tpName, const std::string& mode, std::uint8_t security,
                        const std::string& userId, const std::string& password, std::uint16_t pipLength,
                        const void* pipData, const std::uint8_t sessionId[8], const std::string& luAlias,
                        std::uint16_t ccsid);
  // Sends the buffer's whole written length in chunks of at most maxChunk bytes.
  void SendData(std::uint16_t maxChunk);
  // Receives the partner's whole reply into target (this buffer when null) from startOffset on:
  // logical records of at most maxLength bytes each, until the partner turns the conversation.
  void ReceiveAndWait(bool fill, std::uint16_t maxLength, bool untilSend, CAppcBuffer* target,
                      std::uint32_t startOffset);
  void Deallocate(std::uint8_t type);

  // Text: EBCDIC <-> ANSI through the provider's tables and the OEM code page.
  void ToAnsiInPlace(char* buffer, std::size_t length);
  void ToAnsi(char* destination, const char* source, std::size_t length);
  void ToEbcdicInPlace(char* buffer, std::size_t length);
  void ToEbcdic(char* destination, const char* source, std::size_t length);  // OEM to EBCDIC
  std::string ToAnsiText(std::span<const std::uint8_t> ebcdic);
  // Appends a copy of the text translated to EBCDIC (the text itself is left as it is), then
  // `padTo - size` EBCDIC blanks when the text is shorter.
  void PutEbcdicText(std::string_view text, std::size_t padTo = 0);

  CAppcProvider& Provider() { return *provider_; }
  const CAppcProvider& Provider() const { return *provider_; }
  std::uint16_t ProviderKind() const { return providerKind_; }
  std::uint32_t ConversationId() const { return provider_->ConversationId(); }
  std::uint16_t Ccsid() const { return ccsid_; }
  void SetCcsid(std::uint16_t ccsid) { ccsid_ = ccsid; }
  std::uint16_t BufferLength() const { return bufferLength_; }
  std::uint32_t ProcessId() const { return processId_; }
  const std::string& Location() const { return location_; }
  const std::string& UserId() const { return userId_; }
  const std::string& Password() const { return password_; }
  const std::string& LuAlias() const { return luAlias_; }
  const std::uint8_t* SessionId() const { return sessionId_; }

  // Limits of one receive, for tests of the bounds: the time a receive may wait without any
  // data arriving, and how often the conversation asks the provider to turn to receive.
  static void SetReceiveLimits(std::chrono::milliseconds idle, unsigned prepareAttempts);

 private:
  void ResetAfterDeallocation();
  // The tables of this conversation, fetched on first use; false when its provider has none.
  bool FetchTables();

  std::uint32_t processId_ = 0;
  std::uint16_t providerKind_;
  std::unique_ptr<CAppcProvider> provider_;
  std::uint16_t ccsid_ = 0;
  // Translation tables composed with the OEM <-> ANSI step, valid for one provider generation.
  bool haveTables_ = false;
  std::uint32_t tablesGeneration_ = 0;
  platform::ByteTable ebcdicToAnsi_{};
  platform::ByteTable ansiToEbcdic_{};
  platform::ByteTable oemToEbcdic_{};
  std::string luAlias_;
  std::uint8_t sessionId_[8] = {};
  std::uint16_t bufferLength_ = 0;
  std::uint8_t conversationType_ = 0;
  std::uint8_t syncLevel_ = 0;
  std::string location_, tpName_, mode_, userId_, password_;
};

}  // namespace drda
