// The in-process transport: answers that a test (or a fuzz target) scripts, without a host.
// Each request text gets the answer scripted for it (the text compared with its leading and
// trailing blanks dropped), else the default answer; a scripted sign-on result answers every
// request until it is cleared. The transport notes what each request brought (the password
// only as whether one was given) and how many of its links are still open.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "outside/vqxfer32/TransferTransport.h"

namespace vqxfer {

struct ScriptedAnswer {
  std::uint16_t result = 0;
  std::string message;
  std::vector<FieldBytes> fields;
  std::vector<TransferRecord> records;
  std::size_t batchSize = 0;  // records per batch; 0: all in the first
  // A batch that fails instead of bringing records: after this many records, with this result.
  std::optional<std::size_t> failAfter;
  std::uint16_t failResult = xferlib::kFailedWithMessage;
  std::string failMessage;
};

struct ScriptedOpen {
  SignOn who;  // password emptied; passwordGiven tells whether there was one
  bool passwordGiven = false;
  std::string text;
  std::uint16_t codePage = 0;
  std::uint16_t bufferLength = 0;
};

class CScriptedTransport final : public ITransferTransport {
 public:
  CScriptedTransport();
  void Answer(std::string_view text, ScriptedAnswer answer);
  void SetDefault(ScriptedAnswer answer);
  void SetSignOnResult(std::optional<std::uint16_t> result, std::string message = {});
  std::vector<ScriptedOpen> Opens() const;
  int OpenLinks() const;

  OpenResult Open(const SignOn& who, std::string_view text, std::uint16_t codePage,
                  std::uint16_t bufferLength) override;

 private:
  struct State {
    mutable std::mutex mutex;
    std::map<std::string, ScriptedAnswer> answers;
    ScriptedAnswer fallback;
    std::optional<std::uint16_t> signOnResult;
    std::string signOnMessage;
    std::vector<ScriptedOpen> opens;
    int openLinks = 0;
  };
  std::shared_ptr<State> state_;  // links count themselves in it, and may outlive the transport
};

}  // namespace vqxfer
