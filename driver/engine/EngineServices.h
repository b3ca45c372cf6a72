// What the engine asks of the driver around it: answers of the handle registry and the
// process-wide flag of the settings program. The driver's application object hands them to the
// engine it makes, so that the engine never reaches for the application itself.
#pragma once

class CConnectionView;
class CEnvironmentData;
class CStatementView;

class CEngineServices {
 public:
  // The connection of the calling process that owns the statement; null when the registry no
  // longer holds it (a statement that goes, a driver that unloads).
  virtual CConnectionView* FindConnectionOf(const CStatementView& statement) const = 0;

  // The engine data of the calling process's first environment; null when it has none.
  virtual CEnvironmentData* ProcessEnvironmentData() const = 0;

  // Whether the driver itself started the settings program in this process.
  virtual bool StartedSettingsProgram() const = 0;
  virtual void SetStartedSettingsProgram(bool started) = 0;

  // While a modal dialog of the engine waits for its user, other processes need not wait for
  // it: the cross-process part of the API lock is given up and taken again afterwards, the
  // in-process part stays held. Resume answers false when the lock could not be taken again
  // within the API lock's wait.
  virtual void PauseCrossProcessLock() = 0;
  virtual bool ResumeCrossProcessLock() = 0;

 protected:
  ~CEngineServices() = default;
};
