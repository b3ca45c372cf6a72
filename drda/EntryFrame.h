// The frame that every DRDA_ entry point runs its work in. It resets the process's error state
// (or keeps it, for the entry points that must), looks the connection handle up and checks the
// section, runs the work inside a guard that turns CAPPCException and CDRDAException into the
// error state, and answers the return code of the step reached. The frame is the only writer of
// the error state: the work reports the stage it has reached to its frame, and everything below
// it (request builders, the reply reader, the registry) raises exceptions.
#pragma once

#include <cstdint>
#include <new>

#include "drda/DrdaConnection.h"
#include "drda/DrdaExceptions.h"
#include "drda/ErrorState.h"

namespace drda {

enum class ErrorStateUse {
  Reset,      // the call starts with a fresh error state (all but the three below and DRDA_Fetch)
  Keep,       // the state of the previous call goes on (DRDA_Fetch)
  Untouched,  // neither reset nor written (DRDA_ErrorMsg, DRDA_OSVersion, DRDA_EbcdicToAnsi)
};

struct CEntryRules {
  ErrorStateUse state = ErrorStateUse::Reset;
  bool unknownHandleIsOk = false;  // an unknown handle answers 0 (DRDA_Disconnect, DRDA_Close, ...)
  bool checkSection = false;       // the entry point takes a section: 270 or 510 when it is not usable
  bool endOfDataIsAStep = false;   // DRDA_Fetch: the end of the data is step 4121 (code 511)
};

class CEntryFrame {
 public:
  explicit CEntryFrame(const CEntryRules& rules);
  // Ends the call: the attached connection hands back its last SQLCA.
  ~CEntryFrame();
  CEntryFrame(const CEntryFrame&) = delete;
  CEntryFrame& operator=(const CEntryFrame&) = delete;

  // Looks the handle up and checks the section the rules ask for; the connection, attached, or
  // null when the work must not run (the step then says why).
  CDrdaConnection* Enter(std::int32_t handle, std::uint32_t section);

  // The stage reached: the step code (which gives the return code) and the DRDA progress code.
  void SetStep(std::uint16_t step) { state_->SetStep(step); }
  std::uint16_t Step() const { return state_->Step(); }
  void SetProgress(std::uint16_t drdaCode) { state_->SetDrdaCode(drdaCode); }
  void SetProviderKind(std::uint16_t kind) { state_->Values().providerKind = kind; }
  const CErrorValues& Values() const { return state_->Values(); }
  std::uint16_t ReturnCode() const { return state_->GetReturnCode(); }

  // Starts the call's record anew (DRDA_Connect before it binds the package).
  void Reset();
  // The connection whose replies the call reads: its provider kind is recorded, and its last
  // SQLCA of the call starts from the error state's and goes back to it when the call ends.
  void Attach(CDrdaConnection& connection);
  void Detach();

  // Runs work, recording what it throws. After a partner's program error the reply it still
  // sends is read from `drainFrom`, so that the conversation stays in step and its SQLCA
  // explains the failure.
  template <class Work>
  void Guard(CDrdaConnection* drainFrom, Work&& work) {
    try {
      work();
    } catch (const CAPPCException& x) {
      Record(x, drainFrom);
    } catch (const CDRDAException& x) {
      Record(x);
    } catch (const std::bad_alloc&) {
      RecordNoMemory();
    } catch (...) {
    }
  }

 private:
  void Record(const CAPPCException& x, CDrdaConnection* drainFrom);
  void Record(const CDRDAException& x);
  void RecordNoMemory();

  CEntryRules rules_;
  CErrorState* state_;
  CErrorState scratch_;  // what an Untouched call records, thrown away
  CDrdaConnection* attached_ = nullptr;
};

// The process's error state, for DRDA_ErrorMsg to read.
const CErrorState& ProcessErrorState();

// An entry point that takes a connection handle: work(frame, connection) runs when the handle
// is known and the section usable.
template <class Work>
std::uint16_t RunOnConnection(std::int32_t handle, std::uint32_t section, const CEntryRules& rules, Work&& work) {
  CEntryFrame frame(rules);
  if (CDrdaConnection* c = frame.Enter(handle, section)) frame.Guard(c, [&] { work(frame, *c); });
  return frame.ReturnCode();
}

// An entry point without a connection handle: work(frame).
template <class Work>
std::uint16_t RunEntry(const CEntryRules& rules, Work&& work) {
  CEntryFrame frame(rules);
  frame.Guard(nullptr, [&] { work(frame); });
  return frame.ReturnCode();
}

}  // namespace drda
