/*
 * Keeps the process's error state and fills it from the exceptions that a frame's guard catches.
 * Enter must come before the work, as it attaches the connection whose SQLCA the frame copies into
 * the state at its end.
 */
#include "drda/EntryFrame.h"

#include "drda/DrdaClientApp.h"
#include "drda/DrdaRequester.h"

namespace drda {
namespace {

CErrorState& TheErrorState() {
  static CErrorState state;
  return state;
}

// What calls that leave the error state untouched record: never read.
CErrorState& DiscardedState() {
  static CErrorState state;
  return state;
}

}  // namespace

const CErrorState& ProcessErrorState() { return TheErrorState(); }

CErrorState* CEntryFrame::StateFor(ErrorStateUse use) {
  return use == ErrorStateUse::Untouched ? &DiscardedState() : &TheErrorState();
}

CDrdaConnection* CEntryFrame::Enter(std::int32_t handle, std::uint32_t section) {
  SetStep(step::kLookUpHandle);
  CDrdaConnection* c = App().FindConnection(handle);
  if (!c) {
    // The lookup step set above stays as the reason unless the rules accept an unknown handle.
    if (rules_.unknownHandleIsOk) SetStep(step::kOk);
    return nullptr;
  }
  Attach(*c);
  if (rules_.checkSection) {
    // Only the low 16 bits name the section: 0x10002 is section 2. Section 0 is never usable.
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
  // Without this, the end of the call would copy an SQLCA from before the reset into the fresh
  // state.
  if (attached_) attached_->lastSqlcaArrived = false;
}

void CEntryFrame::Record(const CAPPCException& x, CDrdaConnection* drainFrom) {
  state_->Values().appcPrimary = x.Code();
  state_->Values().appcSecondary = x.Secondary();
  // A reply read whole ends the stage like every parsed reply.
  if (drainFrom && Requester().DrainReply(*drainFrom, x.Code())) SetProgress(0);
}

void CEntryFrame::Record(const CDRDAException& x) {
  SetProgress(x.Code());
  // An exception without a reply message leaves the recorded message and severity alone.
  if (x.ReplyMessage() != 0) {
    state_->Values().replyMessage = x.ReplyMessage();
    state_->Values().replySeverity = x.ReplySeverity();
  }
  if (rules_.endOfDataIsAStep && x.Code() == drdaerr::kEndOfData) SetStep(step::kEndOfData);
}

void CEntryFrame::RecordNoMemory() { state_->Values().appcPrimary = appcerr::kNoMemory; }

}  // namespace drda
