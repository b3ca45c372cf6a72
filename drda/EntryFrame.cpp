#include "drda/EntryFrame.h"

#include "drda/DrdaClientApp.h"
#include "drda/DrdaRequester.h"

namespace drda {
namespace {

CErrorState& TheErrorState() {
  static CErrorState state;
  return state;
}

}  // namespace

const CErrorState& ProcessErrorState() { return TheErrorState(); }

CEntryFrame::CEntryFrame(const CEntryRules& rules)
    : rules_(rules), state_(rules.state == ErrorStateUse::Untouched ? &scratch_ : &TheErrorState()) {
  if (rules_.state == ErrorStateUse::Reset) state_->Reset();
}

CEntryFrame::~CEntryFrame() { Detach(); }

CDrdaConnection* CEntryFrame::Enter(std::int32_t handle, std::uint32_t section) {
  SetStep(step::kLookUpHandle);
  CDrdaConnection* c = App().FindConnection(handle);
  if (!c) {
    if (rules_.unknownHandleIsOk) SetStep(step::kOk);
    return nullptr;
  }
  Attach(*c);
  if (rules_.checkSection) {
    const std::uint32_t s = section & 0xFFFF;
    if (s == 0 || s > c->SlotCount()) {
      SetStep(step::kInvalidSection);
      return nullptr;
    }
    if (!c->Cursor(s)) {
      SetStep(step::kSectionFree);
      return nullptr;
    }
  }
  return c;
}

void CEntryFrame::Reset() {
  state_->Reset();
  if (attached_) attached_->lastSqlca.Reset();
}

void CEntryFrame::Attach(CDrdaConnection& connection) {
  Detach();
  attached_ = &connection;
  SetProviderKind(connection.ProviderKind());
  connection.lastSqlca = state_->Values().lastSqlca;
}

void CEntryFrame::Detach() {
  if (!attached_) return;
  state_->Values().lastSqlca = attached_->lastSqlca;
  attached_ = nullptr;
}

void CEntryFrame::Record(const CAPPCException& x, CDrdaConnection* drainFrom) {
  state_->Values().appcPrimary = x.Code();
  state_->Values().appcSecondary = x.Secondary();
  // A reply read whole ends the stage like every parsed reply.
  if (drainFrom && Requester().DrainReply(*drainFrom, x.Code())) SetProgress(0);
}

void CEntryFrame::Record(const CDRDAException& x) {
  SetProgress(x.Code());
  if (x.ReplyMessage() != 0) {
    state_->Values().replyMessage = x.ReplyMessage();
    state_->Values().replySeverity = x.ReplySeverity();
  }
  if (rules_.endOfDataIsAStep && x.Code() == drdaerr::kEndOfData) SetStep(step::kEndOfData);
}

void CEntryFrame::RecordNoMemory() { state_->Values().appcPrimary = appcerr::kNoMemory; }

}  // namespace drda
