/*
 * Turns the record of a call into what the API answers: a return code derived from the step alone,
 * and a text drawn from the step, the SQLCA, the DRDA code and the APPC codes. GetErrorText lets
 * the step decide which of these sources count and asks ProtocolText and GetAppcErrorText for
 * their candidates. Only Reset changes the values here, so asking for a text leaves the record as
 * it is.
 */
#include "drda/ErrorState.h"

#include <cstdio>

#include "common/DdmCodePoints.h"
#include "drda/DrdaExceptions.h"
#include "drda/DrdaMessages.h"

namespace drda {

namespace {

// Serves only the message text; a code point without a name gets a general phrase, and the caller
// prints its hexadecimal value beside it.
const char* ReplyMessageName(std::uint16_t cp) {
  switch (cp) {
    case ddm::MGRLVLRM: return "MGRLVLRM";
    case ddm::AGNPRMRM: return "AGNPRMRM";
    case ddm::RSCLMTRM: return "RSCLMTRM";
    case ddm::PRCCNVRM: return "PRCCNVRM";
    case ddm::SYNTAXRM: return "SYNTAXRM";
    case ddm::CMDNSPRM: return "CMDNSPRM";
    case ddm::PRMNSPRM: return "PRMNSPRM";
    case ddm::VALNSPRM: return "VALNSPRM";
    case ddm::OBJNSPRM: return "OBJNSPRM";
    case ddm::CMDCHKRM: return "CMDCHKRM";
    case ddm::QRYNOPRM: return "QRYNOPRM";
    case ddm::RDBNACRM: return "RDBNACRM";
    case ddm::PKGBNARM: return "PKGBNARM";
    case ddm::RDBACCRM: return "RDBACCRM";
    case ddm::BGNBNDRM: return "BGNBNDRM";
    case ddm::PKGBPARM: return "PKGBPARM";
    case ddm::DSCINVRM: return "DSCINVRM";
    case ddm::ENDQRYRM: return "ENDQRYRM";
    case ddm::ENDUOWRM: return "ENDUOWRM";
    case ddm::ABNUOWRM: return "ABNUOWRM";
    case ddm::DTAMCHRM: return "DTAMCHRM";
    case ddm::QRYPOPRM: return "QRYPOPRM";
    case ddm::RDBNFNRM: return "RDBNFNRM";
    case ddm::OPNQFLRM: return "OPNQFLRM";
    case ddm::SQLERRRM: return "SQLERRRM";
    default: return "reply message";
  }
}

}  // namespace

// Assigning a new object puts every field back to its initial value, including fields added later.
void CErrorState::Reset() { values_ = CErrorValues(); }

// The sending and receiving halves of an operation share a code, so the caller learns which
// operation failed while the step still tells the halves apart.
std::uint16_t ReturnCodeOfStep(std::uint16_t s) {
  switch (s) {
    case step::kOk: return 0;
    case step::kOkWithInfo: return 1;
    case step::kLookUpLuAlias:
    case step::kAllocateLuAlias: return 256;
    case step::kFindShared: return 257;
    case step::kSignOn:
    case step::kCreateConnection: return 258;
    case step::kConnectSend:
    case step::kConnectReceive: return 259;
    case step::kBindSend:
    case step::kBindReceive:
    case step::kGrant: return 260;
    case step::kDisconnect: return 261;
    case step::kPrepareSend:
    case step::kPrepareReceive: return 262;
    case step::kSelectSend:
    case step::kSelectReceive: return 263;
    case step::kSelectParamsSend:
    case step::kSelectParamsReceive: return 264;
    case step::kExecuteSend:
    case step::kExecuteReceive: return 265;
    case step::kExecuteParamsSend:
    case step::kExecuteParamsReceive: return 266;
    case step::kExecDirectSend:
    case step::kExecDirectReceive: return 267;
    case step::kFetch: return 268;
    case step::kEndOfData: return 511;
    case step::kInvalidSection: return 270;
    case step::kSectionFree: return 510;
    // A step without a code of its own is answered as its own number. The commit and rollback
    // steps take this way.
    default: return s;
  }
}

std::uint16_t CErrorState::GetReturnCode() const { return ReturnCodeOfStep(values_.step); }

std::string CErrorState::GetAppcErrorText() const {
  const auto& v = values_;
  // The same number means different things under different providers, so the provider kind is
  // tested before the code. Primary 3, for example, points to the RDB name for kinds 1, 3 and 4,
  // but needs the secondary code for kind 2.
  std::uint16_t p = v.appcPrimary;
  if (v.providerKind == 1 || v.providerKind == 3 || v.providerKind == 4) {
    if (p == 2 || p == 3) return std::string(LoadText(textid::kCheckRdbName));
    // This range stops at 54 because 55 has a text of its own. Codes 56 to 59 get the general
    // connection text, although the provider counts them as allocation failures too.
    if (p >= 50 && p <= 54) return std::string(LoadText(textid::kCannotAllocateConversation));
    if (p == 55) return std::string(LoadText(textid::kUserOrPasswordInvalid));
    if (p == 135) return std::string(LoadText(textid::kInvalidServerName));
    return std::string(LoadText(textid::kConnectionError));
  }
  if (v.providerKind == 2) {
    std::uint32_t s = v.appcSecondary;
    // Primary 1 is explained for one secondary code only; with any other the text is empty, not
    // the general connection error.
    if (p == 1) return s == 0x0000015B ? std::string(LoadText(textid::kInvalidServerName)) : std::string();
    if (p == 3) {
      if (s == 0x084C0000 || s == 0x10086021 || s == 0x084B6031)
        return std::string(LoadText(textid::kCannotAllocateConversation));
      if (s == 0x080F6051) return std::string(LoadText(textid::kUserOrPasswordInvalid));
      return std::string(LoadText(textid::kConnectionError));
    }
    if (p == 12 || p == 13 || p == 14) return std::string(LoadText(textid::kCheckRdbName));
    return std::string(LoadText(textid::kConnectionError));
  }
  // Reached when no known provider kind was recorded; there is then no meaning to give the codes.
  return {};
}

void CErrorState::AppendApiErrorText(std::string& text) const {
  // The line break comes first even when no text precedes it, so such a result begins with an
  // empty line.
  text.append("\r\n");
  text.append(ApiErrorText(GetReturnCode()));
}

// The text of a failure this library adds to the DRDA codes, empty for the others.
std::string CErrorState::ProtocolText() const {
  // An empty result tells GetErrorText that this library found no failure of its own, and it then
  // falls back on other sources.
  switch (values_.drdaCode) {
    case drdaerr::kReplyMalformed: return "DRDA reply not valid: a length lies beyond the data received";
    case drdaerr::kReplyMessageError: {
      char text[96];
      // The longest result, with the general phrase for the name and a ten-digit severity, is 67
      // characters and fits the buffer.
      std::snprintf(text, sizeof(text), "DRDA reply message %s (X'%04X') with severity %u",
                    ReplyMessageName(values_.replyMessage), static_cast<unsigned>(values_.replyMessage),
                    static_cast<unsigned>(values_.replySeverity));
      return text;
    }
    case drdaerr::kReplyUnrecognised: return "DRDA reply not recognised";
    case drdaerr::kQueryStalled: return "DRDA query continued without rows and without its end";
    case drdaerr::kRequestTooLong: return "DRDA request too long";
    case drdaerr::kQueryEndedWithError: return "DRDA query ended with an error";
    case drdaerr::kBadParameter: return "DRDA parameter not valid";
    case drdaerr::kBadName: return "DRDA collection or package name not valid";
    case drdaerr::kHandleInUse: return "DRDA conversation identifier already in use";
    case drdaerr::kTooManySections: return "DRDA no free cursor section";
    case drdaerr::kRowWithoutBytes: return "DRDA reply not valid: a row that takes no bytes";
    default: return {};
  }
}

std::string CErrorState::GetErrorText() const {
  const auto& v = values_;
  const bool sqlca = v.lastSqlca.Present();
  // Only a negative sqlcode is an error. With 100 the SQLCA is present but does not outrank a
  // failure found by this library.
  const bool sqlError = sqlca && v.lastSqlca.sqlcode < 0;
  // A lambda, so that the message is formatted only on the paths that use it.
  auto sqlMessage = [&] { return FormatSqlMessage(v.lastSqlca.sqlcode, v.lastSqlca.sqlstate, v.lastSqlca.tokens); };
  const std::string protocol = ProtocolText();
  // The SQL message when the host sent an SQLCA (an error one before a failure of this library's
  // own finding), else the failure this library found, else the stage's own text.
  auto pick = [&](std::string fallback) {
    // With kQueryStalled recorded, sqlcode -204 gives the SQL message but sqlcode 100 gives the
    // stalled query text. With no DRDA failure text, sqlcode 100 gives the SQL message, and with
    // neither source the fallback is used.
    if (sqlca && (sqlError || protocol.empty())) return sqlMessage();
    if (!protocol.empty()) return protocol;
    return fallback;
  };
  std::string text;
  // Cases that return answer their text alone. Those that break get the text of the return code
  // appended after the switch.
  switch (v.step) {
    case step::kOk: return std::string(LoadText(textid::kCallOk));
    case step::kOkWithInfo: return sqlca ? sqlMessage() : std::string(LoadText(textid::kCallOkWithInfo));
    case step::kLookUpLuAlias:
    case step::kAllocateLuAlias:
      // Only the DRDA code tells a missing alias from one that could not be allocated; the step
      // alone does not decide it.
      return std::string(LoadText(v.drdaCode == drdaerr::kLuAliasNotFound ? textid::kCannotFindLuAlias
                                                                          : textid::kCannotAllocateLuAlias));
    case step::kFindShared: text = LoadText(textid::kPoolError); break;
    case step::kSignOn:
    // No SQLCA is considered at these steps: the library's own finding comes first, then the APPC
    // codes.
    case step::kCreateConnection: text = protocol.empty() ? GetAppcErrorText() : protocol; break;
    case step::kConnectSend:
    case step::kConnectReceive: text = pick(GetAppcErrorText()); break;
    case step::kBindSend:
    case step::kBindReceive:
    case step::kGrant:
      // An undefined name, sqlcode -204, means at these steps that the library does not exist. It
      // is answered before the general choice, so neither the SQL message nor the API text
      // appears.
      if (sqlca && v.lastSqlca.sqlcode == -204) return std::string(LoadText(textid::kLibraryNotFound));
      text = pick(GetAppcErrorText());
      break;
    case step::kDisconnect: text = LoadText(textid::kCannotDeallocate); break;
    case step::kPrepareSend:
    case step::kPrepareReceive: text = pick(std::string(LoadText(textid::kPrepareError))); break;
    case step::kSelectSend:
    case step::kSelectReceive:
    case step::kSelectParamsSend:
    case step::kSelectParamsReceive:
    case step::kExecuteSend:
    case step::kExecuteReceive:
    case step::kExecuteParamsSend:
    case step::kExecuteParamsReceive:
    case step::kExecDirectSend:
    case step::kExecDirectReceive: text = pick(std::string(LoadText(textid::kExecDirectError))); break;
    // With neither an SQLCA nor a failure text, the result is only the line break and the API
    // text.
    case step::kFetch: text = pick(std::string()); break;
    case step::kCommitSend:
    case step::kCommitReceive:
    case step::kRollbackSend:
    case step::kRollbackReceive:
      // No API text belongs to these codes; an SQL error or a failure found is still explained.
      if (sqlError) return sqlMessage() + "\r\n";
      // An SQLCA that is no error is passed over here, unlike at the other steps. The line break
      // is added by hand because these texts do not reach AppendApiErrorText.
      if (!protocol.empty()) return protocol + "\r\n";
      return {};
    case step::kInvalidSection: return std::string(LoadText(textid::kInvalidCursor));
    case step::kSectionFree: return std::string(LoadText(textid::kCursorClosed));
    // The end of the data is among the steps that land here: it has a return code but no text.
    default: return {};
  }
  AppendApiErrorText(text);
  return text;
}

}  // namespace drda
