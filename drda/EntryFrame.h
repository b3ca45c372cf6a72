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

enum class ErrorStateUse : std::uint8_t {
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
  explicit CEntryFrame(CEntryRules rules) : rules_(rules), state_(StateFor(rules.state)) {
    if (rules.state == ErrorStateUse::Reset) state_->Reset();
  }
  // Ends the call: the last SQLCA that arrived on the attached connection goes into the state.
  ~CEntryFrame() { Detach(); }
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
  // The connection whose replies the call reads: its provider kind is recorded, and the last
  // SQLCA that arrives on it goes into the error state when the call ends.
  void Attach(CDrdaConnection& connection) {
    Detach();
    attached_ = &connection;
    SetProviderKind(connection.ProviderKind());
    connection.lastSqlcaArrived = false;
  }
  void Detach() {
    if (!attached_) return;
    if (attached_->lastSqlcaArrived) state_->Values().lastSqlca = attached_->lastSqlca;
    attached_->lastSqlcaArrived = false;
    attached_ = nullptr;
  }
  // The last SQLCA of the call: the latest to arrive on the attached connection, else the error
  // state's (none after a reset).
  const CSqlca& LastSqlca() const {
    return attached_ && attached_->lastSqlcaArrived ? attached_->lastSqlca : state_->Values().lastSqlca;
  }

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
    } catch (...) {}
  }

 private:
  // The process's error state; for an Untouched call, one whose record nobody reads.
  static CErrorState* StateFor(ErrorStateUse use);
  void Record(const CAPPCException& x, CDrdaConnection* drainFrom);
  void Record(const CDRDAException& x);
  void RecordNoMemory();

  CEntryRules rules_;
  CErrorState* state_;
  CDrdaConnection* attached_ = nullptr;
};

// The process's error state, for DRDA_ErrorMsg to read.
const CErrorState& ProcessErrorState();

// An entry point that takes a connection handle: work(frame, connection) runs when the handle
// is known and the section usable.
template <class Work>
std::uint16_t RunOnConnection(std::int32_t handle, std::uint32_t section, CEntryRules rules, Work&& work) {
  CEntryFrame frame(rules);
  if (CDrdaConnection* c = frame.Enter(handle, section)) frame.Guard(c, [&] { work(frame, *c); });
  return frame.ReturnCode();
}

// An entry point without a connection handle: work(frame).
template <class Work>
std::uint16_t RunEntry(CEntryRules rules, Work&& work) {
  CEntryFrame frame(rules);
  frame.Guard(nullptr, [&] { work(frame); });
  return frame.ReturnCode();
}

}  // namespace drda
