// The requests each conversation brought to the host, for tests to assert on: the command
// code points, the statement texts as decoded, the sections and the SQLCODE answered.
// Sign-on passwords are never recorded.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/DdmCodePoints.h"

namespace testhost {

struct LoggedRequest {
  ::ddm::CodePoint command = 0;
  std::string name;           // "PRPSQLSTT", ...
  std::uint16_t section = 0;  // from PKGNAMCSN, 0 when the command has none
  std::string statement;      // the SQLSTT text, when one came with the command
  int sqlcode = 0;            // the SQLCODE of the reply's SQLCA (0 when none)
  std::string reply;          // the first reply message or object, "SQLCARD", "RDBNFNRM", ...
};

struct ConversationLog {
  int id = 0;
  std::string program;   // "DRDA", or the transaction program name in hex
  std::string user;
  std::string location;
  std::string mode;
  std::uint8_t providerKind = 0;
  std::string outcome;   // "allocated", "security not valid", ...
  bool ended = false;
  std::vector<LoggedRequest> requests;
};

class CRequestLog {
 public:
  int BeginConversation(ConversationLog entry);
  void Add(int conversation, LoggedRequest request);
  void SetOutcome(int conversation, const std::string& outcome);
  void EndConversation(int conversation);
  std::vector<ConversationLog> Conversations() const;
  void Clear();
  // Waits until pred holds for the log (or the time runs out); answers pred's last value.
  bool WaitFor(const std::function<bool(const std::vector<ConversationLog>&)>& pred, std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<ConversationLog> conversations_;
  int nextId_ = 1;
};

// The DDM name of a code point the host knows ("EXCSAT", ...), or its hex value.
std::string CodePointName(::ddm::CodePoint cp);

}  // namespace testhost
