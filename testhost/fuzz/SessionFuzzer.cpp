// Request chains from the fuzzer through the host's DRDA session, as a signed-on requester
// sends them over its conversation: the stream splitter, every command's dispatcher and the
// package, statement and query state that one chain leaves for the next. The input is a list
// of chains, each a 2-byte big-endian length and its bytes (the last one takes what is left).
// Nothing may crash or hang, and the session must end when the requester deallocates.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "common/AppcWire.h"
#include "testhost/drda/DrdaServer.h"
#include "testhost/store/SampleLibrary.h"
#include "testhost/wire/Conversation.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::span<const std::uint8_t>> Chains(std::span<const std::uint8_t> in) {
  std::vector<std::span<const std::uint8_t>> chains;
  while (in.size() >= 2) {
    std::size_t n = static_cast<std::size_t>(in[0]) << 8 | in[1];
    in = in.subspan(2);
    n = std::min(n, in.size());
    chains.push_back(in.first(n));
    in = in.subspan(n);
  }
  return chains;
}

bool SendAll(int fd, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads the host's frames up to its TURN; false when the link ended first.
bool ReadReply(int fd, appcwire::CFrameParser& parser) {
  for (;;) {
    auto f = appcwire::ReadFrame(fd, parser, 5s);
    if (!f) return false;
    if (f->type == appcwire::FrameType::Turn) return true;
    if (f->type == appcwire::FrameType::Deallocate) return false;
  }
}

// The sample host's storage, made once: each input gets a copy of it.
class CStorage {
 public:
  CStorage() {
    std::string dir = (std::filesystem::temp_directory_path() / "dvodbc-session-fuzz-XXXXXX").string();
    if (!::mkdtemp(dir.data())) std::abort();
    dir_ = dir;
    {
      testhost::CHostDatabase db(Template().string());
      testhost::CreateSampleLibrary(db, "FUZZ");
    }
  }
  ~CStorage() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // A fresh copy of the sample storage, opened without waiting for the disk.
  std::unique_ptr<testhost::CHostDatabase> Open(std::uint16_t ccsid) const {
    std::filesystem::copy_file(Template(), Work(), std::filesystem::copy_options::overwrite_existing);
    auto db = std::make_unique<testhost::CHostDatabase>(Work().string(), ccsid);
    db->Exec("PRAGMA synchronous = OFF");
    db->Exec("PRAGMA journal_mode = MEMORY");
    return db;
  }

 private:
  std::filesystem::path Template() const { return dir_ / "template.db"; }
  std::filesystem::path Work() const { return dir_ / "work.db"; }
  std::filesystem::path dir_;
};

const testhost::HostConfig& Config() {
  static const testhost::HostConfig config = [] {
    testhost::HostConfig c;
    c.systemName = "FUZZHOST";
    c.rdbName = "FUZZRDB";
    c.users = {{"FUZZ", "FUZZPWD"}, {"OTHER", "OTHERPWD"}};
    return c;
  }();
  return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A host of its own for every input, so that an input's outcome never depends on the ones before.
  static const CStorage storage;
  auto db = storage.Open(Config().ccsid);
  testhost::CFaultPlan faults;
  testhost::CRequestLog log;
  testhost::HostServices services{Config(), *db, faults, log, 0};
  testhost::CDrdaProgram program(services);

  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  std::atomic<bool> stopping{false};
  std::thread host([&] {
    testhost::wire::CConversation conversation(fds[0], 5s, stopping);
    testhost::wire::SignOn who;
    who.user = "FUZZ";
    who.location = "FUZZHOST";
    who.mode = "QPCSUPP";
    who.providerKind = 1;
    who.logId = 1;
    // As the host's listener does: whatever a conversation throws ends that conversation only.
    try {
      program.Serve(conversation, who);
    } catch (const std::exception&) {
    }
  });
  appcwire::CFrameParser parser;
  for (auto chain : Chains({data, size})) {
    std::vector<std::uint8_t> frames = appcwire::EncodeFrame(appcwire::MakeData(chain));
    auto turn = appcwire::EncodeFrame(appcwire::MakeTurn());
    frames.insert(frames.end(), turn.begin(), turn.end());
    if (!SendAll(fds[1], frames) || !ReadReply(fds[1], parser)) break;
  }
  SendAll(fds[1], appcwire::EncodeFrame(appcwire::MakeDeallocate({0})));
  ::shutdown(fds[1], SHUT_WR);
  while (ReadReply(fds[1], parser)) {
  }
  host.join();
  ::close(fds[1]);
  return 0;
}
