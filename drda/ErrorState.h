// The error state: the stage the last entry point reached (its step code), the codes of the
// exceptions it caught and the last SQLCA the host sent. The return code of every entry point
// and the text of DRDA_ErrorMsg are made from it. The process has one, which only the entry
// points' frame (drda/EntryFrame.h) writes.
#pragma once

#include <cstdint>
#include <string>

#include "drda/Sqlca.h"

namespace drda {

namespace step {
inline constexpr std::uint16_t kOk = 0;
inline constexpr std::uint16_t kOkWithInfo = 1;
inline constexpr std::uint16_t kLookUpLuAlias = 4096;
inline constexpr std::uint16_t kAllocateLuAlias = 4097;
inline constexpr std::uint16_t kFindShared = 4098;
inline constexpr std::uint16_t kSignOn = 4099;
inline constexpr std::uint16_t kCreateConnection = 4100;
inline constexpr std::uint16_t kConnectSend = 4101;
inline constexpr std::uint16_t kConnectReceive = 4102;
inline constexpr std::uint16_t kBindSend = 4103;
inline constexpr std::uint16_t kBindReceive = 4104;
inline constexpr std::uint16_t kDisconnect = 4105;
inline constexpr std::uint16_t kLookUpHandle = 4106;
inline constexpr std::uint16_t kPrepareSend = 4107;
inline constexpr std::uint16_t kPrepareReceive = 4108;
inline constexpr std::uint16_t kSelectSend = 4109;
inline constexpr std::uint16_t kSelectReceive = 4110;
inline constexpr std::uint16_t kSelectParamsSend = 4111;
inline constexpr std::uint16_t kSelectParamsReceive = 4113;
inline constexpr std::uint16_t kExecuteSend = 4114;
inline constexpr std::uint16_t kExecuteReceive = 4115;
inline constexpr std::uint16_t kExecuteParamsSend = 4116;
inline constexpr std::uint16_t kExecuteParamsReceive = 4117;
inline constexpr std::uint16_t kExecDirectSend = 4118;
inline constexpr std::uint16_t kExecDirectReceive = 4119;
inline constexpr std::uint16_t kFetch = 4120;
inline constexpr std::uint16_t kEndOfData = 4121;
inline constexpr std::uint16_t kCloseReceive = 4122;
inline constexpr std::uint16_t kCommitSend = 4123;
inline constexpr std::uint16_t kCommitReceive = 4124;
inline constexpr std::uint16_t kRollbackSend = 4125;
inline constexpr std::uint16_t kRollbackReceive = 4126;
inline constexpr std::uint16_t kInvalidSection = 4128;
inline constexpr std::uint16_t kSectionFree = 4129;
inline constexpr std::uint16_t kInvalidColumn = 4130;
inline constexpr std::uint16_t kGrant = 4131;
}  // namespace step

struct CErrorValues {
  std::uint16_t step = 0;
  std::uint16_t drdaCode = 0;
  std::uint16_t appcPrimary = 0;
  std::uint32_t appcSecondary = 0;
  std::uint16_t providerKind = 1;
  CSqlca lastSqlca;
  // The reply message behind a kReplyMessageError failure.
  std::uint16_t replyMessage = 0;
  std::uint16_t replySeverity = 0;
};

class CErrorState {
 public:
  void Reset();

  CErrorValues& Values() { return values_; }
  const CErrorValues& Values() const { return values_; }
  void SetStep(std::uint16_t s) { values_.step = s; }
  std::uint16_t Step() const { return values_.step; }
  void SetDrdaCode(std::uint16_t c) { values_.drdaCode = c; }
  std::uint16_t DrdaCode() const { return values_.drdaCode; }

  std::uint16_t GetReturnCode() const;
  std::string GetErrorText() const;
  // The APPC message of the current codes, empty when they have none.
  std::string GetAppcErrorText() const;
  void AppendApiErrorText(std::string& text) const;

 private:
  std::string ProtocolText() const;
  CErrorValues values_;
};

// The return code of a step code.
std::uint16_t ReturnCodeOfStep(std::uint16_t step);

}  // namespace drda
