// The two exceptions that carry failures inside the DRDA library to the frame of the entry
// point (drda/EntryFrame.h), which turns them into the 16-bit return codes and keeps their codes
// for the error text.
#pragma once

#include <cstdint>
#include <exception>

namespace drda {

// APPC failures: the provider's return code (with the WinAPPC secondary code), or the library's own.
class CAPPCException : public std::exception {
 public:
  CAPPCException(std::uint16_t code, std::uint32_t secondary) noexcept : code_(code), secondary_(secondary) {}
  std::uint16_t Code() const noexcept { return code_; }
  std::uint32_t Secondary() const noexcept { return secondary_; }
  const char* what() const noexcept override { return "APPC failure"; }

 private:
  std::uint16_t code_;
  std::uint32_t secondary_;
};

// DRDA failures: a protocol step that did not go as the exchange requires. A failure that a
// reply message reported (drdaerr::kReplyMessageError) names the message and its severity.
class CDRDAException : public std::exception {
 public:
  explicit CDRDAException(std::uint16_t code) noexcept : code_(code) {}
  CDRDAException(std::uint16_t code, std::uint16_t replyMessage, std::uint16_t replySeverity) noexcept
      : code_(code), replyMessage_(replyMessage), replySeverity_(replySeverity) {}
  std::uint16_t Code() const noexcept { return code_; }
  std::uint16_t ReplyMessage() const noexcept { return replyMessage_; }
  std::uint16_t ReplySeverity() const noexcept { return replySeverity_; }
  const char* what() const noexcept override { return "DRDA failure"; }

 private:
  std::uint16_t code_;
  std::uint16_t replyMessage_ = 0;
  std::uint16_t replySeverity_ = 0;
};

namespace appcerr {
inline constexpr std::uint16_t kProviderMissing = 2048;   // library or entry point missing
inline constexpr std::uint16_t kNoMemory = 2050;          // the buffer could not grow
inline constexpr std::uint16_t kNoTurn = 2051;            // the conversation never turned to receive
inline constexpr std::uint16_t kReceiveTimeout = 2052;    // the partner did not answer in time
inline constexpr std::uint16_t kReplyTooLong = 2053;      // a reply beyond the library's limit
inline constexpr std::uint16_t kBadReceiveLength = 2054;  // the provider reported more than asked
inline constexpr std::uint16_t kNoTable = 2055;           // a provider answered no translation table
inline constexpr std::uint16_t kVerbNotIssued = 5120;     // PerformWinAppcVerb did not issue the verb
}  // namespace appcerr

namespace drdaerr {
// Progress values of the requester.
inline constexpr std::uint16_t kCreatingConnection = 0x2003;
inline constexpr std::uint16_t kAllocatingConversation = 0x2004;
inline constexpr std::uint16_t kRegisteringConnection = 0x2005;
inline constexpr std::uint16_t kConnectNamesStored = 0x2006;
inline constexpr std::uint16_t kConnectSending = 0x2007;
inline constexpr std::uint16_t kConnectReceiving = 0x2008;
inline constexpr std::uint16_t kBindBegin = 0x200B;
inline constexpr std::uint16_t kBindStatements = 0x200C;
inline constexpr std::uint16_t kBindEnd = 0x200D;
inline constexpr std::uint16_t kBindCommit = 0x200E;
inline constexpr std::uint16_t kBindReceiving = 0x200F;
inline constexpr std::uint16_t kPrepareCommand = 0x2010;
inline constexpr std::uint16_t kPrepareStatement = 0x2011;
inline constexpr std::uint16_t kPrepareSending = 0x2012;
inline constexpr std::uint16_t kPrepareReceiving = 0x2013;
// Failures.
inline constexpr std::uint16_t kLuAliasNotFound = 4;
inline constexpr std::uint16_t kNotExcsatrd = 0x2009;
inline constexpr std::uint16_t kNotAccrdbrm = 0x200A;
inline constexpr std::uint16_t kUnknownParameter = 0x2015;
inline constexpr std::uint16_t kUnknownManager = 0x2016;
inline constexpr std::uint16_t kRowSqlcaError = 0x2018;
inline constexpr std::uint16_t kEndOfData = 0x2019;
inline constexpr std::uint16_t kBadSection = 0x201A;
inline constexpr std::uint16_t kBlockSqlcaError = 0x201B;
// Failures this library adds: replies that cannot be taken as an answer.
inline constexpr std::uint16_t kReplyMalformed = 0x2020;     // a length or offset beyond the data
inline constexpr std::uint16_t kReplyMessageError = 0x2021;  // an error reply message, no SQLCA
inline constexpr std::uint16_t kReplyUnrecognised = 0x2022;  // nothing in the reply answers the request
inline constexpr std::uint16_t kQueryStalled = 0x2023;       // a continued query brought neither rows nor its end
inline constexpr std::uint16_t kRequestTooLong = 0x2024;     // a request beyond one DSS
inline constexpr std::uint16_t kQueryEndedWithError = 0x2025;
inline constexpr std::uint16_t kBadParameter = 0x2026;       // a ParameterEntry that cannot be sent
inline constexpr std::uint16_t kBadName = 0x2027;            // a collection or package that is no host name
inline constexpr std::uint16_t kHandleInUse = 0x2028;        // the provider reused a registered conversation id
inline constexpr std::uint16_t kTooManySections = 0x2029;
inline constexpr std::uint16_t kRowWithoutBytes = 0x202A;  // rows described so that they take no bytes
}  // namespace drdaerr

}  // namespace drda
