// The APPC stand-ins loaded by name, their conversations carried over TCP to a loopback host
// that speaks the frames of common/AppcWire.h.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "common/AppcProviders.h"
#include "common/AppcWire.h"
#include "common/Names.h"
#include "outside/appc/AppcConfig.h"
#include "platform/ByteOrder.h"
#include "platform/Library.h"
#include "platform/Profile.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace appcwire;

// A loopback host: each connection runs `serve` on its own thread.
class CLoopbackHost {
 public:
  using Serve = std::function<void(int fd, CFrameParser& parser)>;
  // The zeroed address carries port 0, so the kernel picks a free port and getsockname reads it
  // back. The accept thread starts last, after listen, so a client can connect as soon as the
  // constructor has returned.
  explicit CLoopbackHost(Serve serve) : serve_(std::move(serve)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(listen_, 4);
    // One thread both accepts and serves, so connections are handled one after another: a serve_
    // that has not returned keeps the next client waiting.
    thread_ = std::thread([this] {
      for (;;) {
        int fd = ::accept(listen_, nullptr, nullptr);
        // A failed accept ends the thread, and so does a connection that arrives once stop_ is
        // set; that one is closed unserved.
        if (fd < 0 || stop_) {
          if (fd >= 0) ::close(fd);
          return;
        }
        CFrameParser parser;
        // A wire error, such as a write to a client that has gone, ends this connection alone. The
        // descriptor is closed and the loop accepts the next one.
        try {
          serve_(fd, parser);
        } catch (const CWireError&) {
        }
        ::close(fd);
      }
    });
  }
  // The flag goes up before the shutdown that wakes a blocked accept, so the thread sees it on
  // waking. The join waits for a serve_ still running, which must therefore come to an end by
  // itself.
  ~CLoopbackHost() {
    stop_ = true;
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    thread_.join();
  }
  std::uint16_t Port() const { return port_; }

 private:
  Serve serve_;
  int listen_ = -1;
  std::uint16_t port_ = 0;
  // Atomic because the destructor sets it while the accept thread reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Reads one frame with a limit of five seconds. The tests also pass this function's address to
// CLibrary::Load.
std::optional<Frame> Next(int fd, CFrameParser& p) { return ReadFrame(fd, p, std::chrono::seconds(5)); }

// Answers every request with its bytes back in two records.
void EchoHost(int fd, CFrameParser& p, AppcCodes allocate = codes::kOk, bool deferred = false) {
  auto f = Next(fd, p);
  // A conversation has to open with an Allocate frame; with anything else the connection ends
  // without a reply.
  if (!f || f->type != FrameType::Allocate) return;
  WriteFrame(fd, MakeAllocateReply(allocate, deferred));
  std::vector<std::uint8_t> request;
  while (auto g = Next(fd, p)) {
    // Data frames are joined until the turn, so it does not matter how the client split its
    // request.
    if (g->type == FrameType::Data) request.insert(request.end(), g->payload.begin(), g->payload.end());
    if (g->type == FrameType::Deallocate) return;
    if (g->type == FrameType::Turn) {
      // A request of 300 bytes comes back as 150 and 150. One byte gives a half of 0, so the first
      // record is empty and the second holds the byte.
      std::size_t half = request.size() / 2;
      WriteFrame(fd, MakeData(std::span(request).first(half)));
      WriteFrame(fd, MakeData(std::span(request).subspan(half)));
      WriteFrame(fd, MakeTurn());
      // Without this the next turn would echo the earlier request again.
      request.clear();
    }
  }
}

struct CEhnAppc {
  platform::CLibrary lib;
  decltype(&EHNAPPC_ExtendedAllocate) allocate;
  decltype(&EHNAPPC_SendData) send;
  decltype(&EHNAPPC_ReceiveImmediate) receiveImmediate;
  decltype(&EHNAPPC_ReceiveAndWait) receiveAndWait;
  decltype(&EHNAPPC_PrepareToReceive) prepare;
  decltype(&EHNAPPC_QueryConvState) state;
  decltype(&EHNAPPC_Deallocate) deallocate;
  decltype(&EHNAPPC_QuerySystems) querySystems;
  decltype(&EHNDT_GetEBCDICToASCIITable) e2a;
  decltype(&EHNDT_GetASCIIToEBCDICTable) a2e;
  explicit CEhnAppc(const char* name) {
    ::setenv("DVODBC_LIBDIR", testsupport::DistDirectory().c_str(), 1);
    lib = platform::CLibrary::Load(name, reinterpret_cast<const void*>(&Next));
    // Entry is given a function type and the member is a pointer to one, hence remove_pointer_t
    // here and below.
    allocate = lib.Entry<std::remove_pointer_t<decltype(allocate)>>("EHNAPPC_ExtendedAllocate");
    send = lib.Entry<std::remove_pointer_t<decltype(send)>>("EHNAPPC_SendData");
    receiveImmediate = lib.Entry<std::remove_pointer_t<decltype(receiveImmediate)>>("EHNAPPC_ReceiveImmediate");
    receiveAndWait = lib.Entry<std::remove_pointer_t<decltype(receiveAndWait)>>("EHNAPPC_ReceiveAndWait");
    prepare = lib.Entry<std::remove_pointer_t<decltype(prepare)>>("EHNAPPC_PrepareToReceive");
    state = lib.Entry<std::remove_pointer_t<decltype(state)>>("EHNAPPC_QueryConvState");
    deallocate = lib.Entry<std::remove_pointer_t<decltype(deallocate)>>("EHNAPPC_Deallocate");
    querySystems = lib.Entry<std::remove_pointer_t<decltype(querySystems)>>("EHNAPPC_QuerySystems");
    e2a = lib.Entry<std::remove_pointer_t<decltype(e2a)>>("EHNDT_GetEBCDICToASCIITable");
    a2e = lib.Entry<std::remove_pointer_t<decltype(a2e)>>("EHNDT_GetASCIIToEBCDICTable");
  }
  // Everything but the location is fixed, so a difference in the result comes from the
  // configuration or from the host's reply.
  std::uint16_t Allocate(const char* location, std::uint32_t* id) {
    return allocate(nullptr, 512, 0, 0, location, "\x07\xF6\xC4\xC2", "QPCSUPP", 2, "USER1", "SECRET", 0, nullptr, id);
  }
  // A conversation that has sent one byte, to be answered.
  void AllocateAndSendOneByte(const char* location, std::uint32_t* id) {
    // A failed ASSERT leaves just this helper, not the test that called it. Callers wrap the call
    // in ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_EQ(Allocate(location, id), 0);
    std::uint8_t b = 1;
    ASSERT_EQ(send(nullptr, *id, 1, &b, nullptr), 0);
  }
  // Receives until the turn; returns the bytes, or the failing code in *rc.
  std::vector<std::uint8_t> ReceiveAll(std::uint32_t id, std::uint16_t maxLength, std::uint16_t* rc,
                                       std::vector<std::uint8_t>* whats = nullptr) {
    std::vector<std::uint8_t> got;
    // The receive does not block, so this loop polls; the deadline ends it when neither a turn nor
    // an error arrives.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
      // The buffer bounds maxLength: callers must stay within 4096, and the tests pass 100 and
      // 512.
      std::uint8_t buffer[4096], what = 0, rts = 0;
      std::uint16_t length = 0;
      *rc = receiveImmediate(nullptr, id, 1, maxLength, buffer, &what, &rts, &length);
      // This code means that nothing has arrived yet, so it is polled again. Any other nonzero
      // code ends the loop with the bytes gathered so far.
      if (*rc == appc::kRcUnsuccessful) continue;
      if (*rc != 0) return got;
      // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns
      // a value.
      EXPECT_LE(length, maxLength);
      got.insert(got.end(), buffer, buffer + length);
      if (whats) whats->push_back(what);
      if (what == appc::kWhatReceivedSend) return got;
    }
    ADD_FAILURE() << "no turn";
    return got;
  }
};

void Configure(std::uint16_t port, const std::vector<std::pair<std::string, std::string>>& options = {}) {
  std::string ini(names::kAppcConfigIni);
  // A missing key clears the whole section, as in the Windows profile functions. Entries from an
  // earlier test, such as FAR, would otherwise stay and change the count of listed systems.
  platform::WriteProfileString(ini, "Systems", std::nullopt, std::nullopt);
  platform::WriteProfileString(ini, "Options", std::nullopt, std::nullopt);
  // HOSTA is written before HOSTB, and the listing test relies on that order. The two also cover
  // the numeric and the localhost form of an endpoint.
  platform::WriteProfileString(ini, "Systems", "HOSTA", "127.0.0.1:" + std::to_string(port));
  platform::WriteProfileString(ini, "Systems", "HOSTB", "localhost:" + std::to_string(port));
  for (const auto& [k, v] : options) platform::WriteProfileString(ini, "Options", k, v);
}

TEST(StandInTest, ConversationOverTcpTurnsAndDeliversRecordsInPieces) {
  CLoopbackHost host([](int fd, CFrameParser& p) { EchoHost(fd, p); });
  Configure(host.Port());
  CEhnAppc e("M32APPC.DLL");
  std::uint32_t id = 0;
  // The section says HOSTA; the lower-case name shows that system names are matched without regard
  // to case.
  ASSERT_EQ(e.Allocate("hosta", &id), 0);
  EXPECT_EQ(e.state(nullptr, id), appc::kStateSend);
  std::vector<std::uint8_t> request(300);
  for (std::size_t i = 0; i < request.size(); ++i) request[i] = static_cast<std::uint8_t>(i);
  // Starts at 9 so that the 0 expected below proves that the library wrote it.
  std::uint8_t rts = 9;
  ASSERT_EQ(e.send(nullptr, id, 200, request.data(), &rts), 0);
  ASSERT_EQ(e.send(nullptr, id, 100, request.data() + 200, &rts), 0);
  EXPECT_EQ(rts, 0);
  // Hands the turn to the host, which makes EchoHost answer and moves the conversation from send
  // to receive.
  ASSERT_EQ(e.prepare(nullptr, id), 0);
  EXPECT_EQ(e.state(nullptr, id), appc::kStateReceive);
  // Sending while receiving is a state check.
  EXPECT_EQ(e.send(nullptr, id, 1, request.data(), &rts), appc::kRcStateCheck);
  std::uint16_t rc = 0;
  // One entry for each receive: 2 for a piece with more of its record to come, 1 for the end of a
  // record, 6 for the turn. A record of 150 bytes thus gives 100 with 2, then 50 with 1.
  std::vector<std::uint8_t> whats;
  auto got = e.ReceiveAll(id, 100, &rc, &whats);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(got, request);
  // Two records of 150 bytes in pieces of at most 100, then the turn.
  EXPECT_EQ(whats, (std::vector<std::uint8_t>{2, 1, 2, 1, 6}));
  EXPECT_EQ(e.state(nullptr, id), appc::kStateSend);
  // The host serves one connection at a time, so this conversation has to end before the one to
  // HOSTB can be answered.
  ASSERT_EQ(e.deallocate(nullptr, id, 2), 0);
  EXPECT_EQ(e.deallocate(nullptr, id, 2), appc::kRcBadConversationId);
  // A new conversation never reuses an identifier.
  std::uint32_t id2 = 0;
  ASSERT_EQ(e.Allocate("HOSTB", &id2), 0);
  EXPECT_GT(id2, id);
  e.deallocate(nullptr, id2, 0);
}

TEST(StandInTest, AllocationOutcomes) {
  struct Case {
    AppcCodes reply;
    bool deferred;
    const char* location;
    // The code expected from the allocation and, where that is 0, the code expected from the
    // receive after it.
    std::uint16_t allocate, firstReceive;
  };
  // The same refusal appears as 55 at the allocation, or, when deferred, as 0 there and 55 at the
  // first receive. The unknown system gives 135, whatever the host would reply.
  for (const Case& c : {Case{codes::kSecurityNotValid, false, "HOSTA", 55, 0},
                        Case{codes::kSecurityNotValid, true, "HOSTA", 0, 55},
                        Case{codes::kOk, false, "NOSUCH", 135, 0}}) {
    CLoopbackHost host([&](int fd, CFrameParser& p) { EchoHost(fd, p, c.reply, c.deferred); });
    Configure(host.Port());
    CEhnAppc e("EHNAP32.DLL");
    std::uint32_t id = 0;
    EXPECT_EQ(e.Allocate(c.location, &id), c.allocate);
    if (c.allocate == 0) {
      std::uint8_t b = 1;
      ASSERT_EQ(e.send(nullptr, id, 1, &b, nullptr), 0);
      std::uint16_t rc = 0;
      e.ReceiveAll(id, 512, &rc);
      EXPECT_EQ(rc, c.firstReceive);
      EXPECT_EQ(e.deallocate(nullptr, id, 2), 0);  // also after the partner has gone
    }
  }
  // This host does nothing but supply a port for HOSTA and HOSTB; the allocation below names
  // another system.
  CLoopbackHost closed([](int, CFrameParser&) {});
  std::uint16_t port = closed.Port();
  Configure(port);
  // Written after Configure, which would have cleared it.
  platform::WriteProfileString(names::kAppcConfigIni, "Systems", "FAR", "10.1.2.3:446");
  CEhnAppc e("M32APPC.DLL");
  std::uint32_t id = 0;
  EXPECT_EQ(e.Allocate("FAR", &id), appc::kRcInvalidServerName);  // not loopback
}

TEST(StandInTest, FaultsFromTheHost) {
  enum class Fault { Inject, Drop, Hang, ProgramError };
  for (Fault fault : {Fault::Inject, Fault::Drop, Fault::Hang, Fault::ProgramError}) {
    SCOPED_TRACE(static_cast<int>(fault));
    CLoopbackHost host([&](int fd, CFrameParser& p) {
      auto f = Next(fd, p);
      WriteFrame(fd, MakeAllocateReply(codes::kOk));
      while (auto g = Next(fd, p)) {
        // The fault starts at the turn, when the client has finished sending and is about to
        // receive.
        if (g->type != FrameType::Turn) continue;
        switch (fault) {
          // The host goes on waiting after the injection: the client's receive has to report the
          // injected 3 although the connection is still up.
          case Fault::Inject: WriteFrame(fd, MakeInject({InjectVerb::Receive, {3, 0x000D, 0}})); break;
          case Fault::Drop: return;
          // 800 ms is well beyond the 200 ms receive limit set below, so the client has to give up
          // before the connection closes.
          case Fault::Hang: std::this_thread::sleep_for(std::chrono::milliseconds(800)); return;
          case Fault::ProgramError:
            // The client sees the error as the code of one receive; the data and the turn behind
            // it are left for the following ones.
            WriteFrame(fd, MakeSendError());
            WriteFrame(fd, MakeData(std::vector<std::uint8_t>{1, 2, 3}));
            WriteFrame(fd, MakeTurn());
            break;
        }
      }
    });
    Configure(host.Port(), {{"ReceiveTimeoutMs", "200"}});
    CEhnAppc e("M32APPC.DLL");
    std::uint32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(e.AllocateAndSendOneByte("HOSTA", &id));
    std::uint16_t rc = 0;
    auto got = e.ReceiveAll(id, 512, &rc);
    switch (fault) {
      case Fault::Inject: EXPECT_EQ(rc, 3); break;
      // A closed connection and a silent one reach the caller as the same code.
      case Fault::Drop:
      case Fault::Hang: EXPECT_EQ(rc, appc::kRcResourceFailureNoRetry); break;
      case Fault::ProgramError: {
        EXPECT_EQ(rc, appc::kRcProgramErrorNoTrunc);
        auto reply = e.ReceiveAll(id, 512, &rc);  // the error reply follows
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(reply, (std::vector<std::uint8_t>{1, 2, 3}));
        break;
      }
    }
    e.deallocate(nullptr, id, 2);
  }
}

// A partner that keeps sending frames that move the conversation nowhere (injections for
// another verb, frames that have no place in a running conversation) holds a receive no longer
// than the receive time limit, or than a few thousand such frames, whichever receive it is.
TEST(StandInTest, FramesThatMoveNothingDoNotHoldAReceive) {
  struct Case {
    std::chrono::milliseconds pause;  // between the frames
    bool blocking;
  };
  // At one round of two frames every 2 ms, 200 ms brings about 200 frames, far below a few
  // thousand, so the time limit has to end those cases. Without a pause the count may be reached
  // first.
  for (Case c : {Case{std::chrono::milliseconds(0), true}, Case{std::chrono::milliseconds(0), false},
                 Case{std::chrono::milliseconds(2), true}, Case{std::chrono::milliseconds(2), false}}) {
    const auto pause = c.pause;
    const bool blocking = c.blocking;
    SCOPED_TRACE(std::string(blocking ? "receive and wait" : "receive immediate") +
                 (pause.count() ? ", a frame every 2 ms" : ", frames as fast as they go"));
    CLoopbackHost host([pause](int fd, CFrameParser& p) {
      Next(fd, p);
      WriteFrame(fd, MakeAllocateReply(codes::kOk));
      while (auto g = Next(fd, p)) {
        if (g->type != FrameType::Turn) continue;
        // Until the client gives up (the writes then fail) or three seconds have passed.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < until) {
          // The client is receiving, so an injection for Send does not concern it, and a second
          // allocate reply has no place once the conversation runs.
          WriteFrame(fd, MakeInject({InjectVerb::Send, {3, 0x000D, 0}}));
          WriteFrame(fd, MakeAllocateReply(codes::kOk));
          std::this_thread::sleep_for(pause);
        }
        return;
      }
    });
    Configure(host.Port(), {{"ReceiveTimeoutMs", "200"}});
    CEhnAppc e("M32APPC.DLL");
    std::uint32_t id = 0;
    ASSERT_NO_FATAL_FAILURE(e.AllocateAndSendOneByte("HOSTA", &id));
    const auto start = std::chrono::steady_clock::now();
    std::uint16_t rc = 0;
    if (blocking) {
      std::uint8_t buffer[512], what = 0, rts = 0;
      std::uint16_t length = 0;
      rc = e.receiveAndWait(nullptr, id, 1, sizeof(buffer), buffer, &what, &rts, &length);
    } else {
      e.ReceiveAll(id, 512, &rc);
    }
    EXPECT_EQ(rc, appc::kRcResourceFailureNoRetry);
    // The host keeps sending for three seconds. Ending within 1.5 shows that the client gave up by
    // itself and did not wait for the host to stop.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    e.deallocate(nullptr, id, 2);
  }
}

TEST(StandInTest, SystemsAreListedInFileOrder) {
  // Port 1000 is just text for the configuration; nothing connects to it in this test.
  Configure(1000);
  CEhnAppc e("M32APPC.DLL");
  char names[appc::kMaxSystems][appc::kSystemNameSize];
  // The filler makes untouched bytes visible. HOSTA and its terminator take bytes 0 to 5, so a NUL
  // at byte 9 shows that the rest of the field was cleared too.
  std::memset(names, 'x', sizeof(names));
  std::uint16_t count = 0;
  ASSERT_EQ(e.querySystems(0, &count, names), 0);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(names[0], "HOSTA");
  EXPECT_STREQ(names[1], "HOSTB");
  EXPECT_EQ(names[0][9], '\0');
  // The first argument is the index to start from: from 1, HOSTB alone is left.
  ASSERT_EQ(e.querySystems(1, &count, names), 0);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(names[0], "HOSTB");
  // Only the router's build carries the router's own entry point.
  EXPECT_NE(e.lib.Symbol("M400_INITM32APPC"), nullptr);
  EXPECT_EQ(CEhnAppc("EHNAP32.DLL").lib.Symbol("M400_INITM32APPC"), nullptr);
}

TEST(StandInTest, TranslationTablesArePermutations) {
  Configure(1000, {{"HostCcsid", "37"}});
  CEhnAppc e("M32APPC.DLL");
  const std::uint8_t* e2a = e.e2a(nullptr);
  const std::uint8_t* a2e = e.a2e(nullptr);
  ASSERT_TRUE(e2a && a2e);
  // CCSID 37 is EBCDIC, where 'A' is 0xC1, '#' is 0x7B and the blank is 0x40.
  EXPECT_EQ(a2e['A'], 0xC1);
  EXPECT_EQ(a2e['#'], 0x7B);
  EXPECT_EQ(e2a[0x40], ' ');
  // If all 256 bytes survive the round trip, no two share a code in a2e, so it is a permutation
  // and e2a is its inverse.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(e2a[a2e[b]], b);
  // WinCSV builds the same pair for any CCSID iconv knows.
  ::setenv("DVODBC_LIBDIR", testsupport::DistDirectory().c_str(), 1);
  platform::CLibrary csv = platform::CLibrary::Load("WINCSV32.DLL", reinterpret_cast<const void*>(&Next));
  auto winCsv = csv.Entry<std::uint16_t(void*)>("WinCSV");
  ASSERT_NE(winCsv, nullptr);
  std::uint8_t table[256];
  WinCsvConvert block{};
  block.opcode = appc::kOpConvert;
  block.direction = appc::kConvertOemToCcsid;
  block.sourceCodePage = 850;
  block.targetCodePage = 280;
  block.table = table;
  EXPECT_EQ(winCsv(&block), 0);
  EXPECT_EQ(table['#'], 0xB1);  // CCSID 280 places '#' elsewhere than 037
  // A target that iconv does not know has to fail in both places: the return value and the return
  // code in the block, which is stored big-endian.
  block.targetCodePage = 9999;
  EXPECT_NE(winCsv(&block), 0);
  EXPECT_NE(platform::LoadBigEndian16(block.primaryRc), 0);
}

TEST(StandInTest, LuAliasSessionsAreCountedPerProcessAndAlias) {
  Configure(1000);
  // Configure does not touch this section, so the alias is added here.
  platform::WriteProfileString(names::kAppcConfigIni, "LuAliases", "LUA1", "1");
  ::setenv("DVODBC_LIBDIR", testsupport::DistDirectory().c_str(), 1);
  platform::CLibrary l = platform::CLibrary::Load("VQALIA32.DLL", reinterpret_cast<const void*>(&Next));
  // decltype of the function itself is already a function type, so no pointer has to be removed
  // here.
  auto find = l.Entry<decltype(FindLuAliasSession)>("FindLuAliasSession");
  auto allocate = l.Entry<decltype(AllocateLuAliasSession)>("AllocateLuAliasSession");
  auto release = l.Entry<decltype(ReleaseLuAliasSession)>("ReleaseLuAliasSession");
  auto window = l.Entry<decltype(GetLuAliasWindow)>("GetLuAliasWindow");
  ASSERT_TRUE(find && allocate && release && window);
  std::uint8_t id[8] = {}, id2[8] = {};
  EXPECT_EQ(find(1, 42, "LUA1", id), 0);
  EXPECT_EQ(allocate(42, "NOSUCH", id), appc::kLuAliasNotFound);
  // The alias is found in spite of its case, and the session identifier written here is the one
  // that find has to return below.
  EXPECT_EQ(allocate(42, "lua1", id), 0);
  EXPECT_EQ(find(1, 42, "LUA1", id2), 1);
  EXPECT_EQ(std::memcmp(id, id2, 8), 0);
  EXPECT_EQ(find(1, 43, "LUA1", id2), 0);  // another process
  // One session was allocated, so the first release brings the count to 0 and the other two have
  // nothing left to take away.
  release(42, "LUA1");
  release(42, "LUA1");
  release(42, "LUA1");  // never below zero
  EXPECT_EQ(find(1, 42, "LUA1", id2), 0);
  // The window is there even though the alias has no session left.
  EXPECT_NE(window(42, "LUA1"), nullptr);
  EXPECT_EQ(allocate(42, "", id), 0);  // the empty alias always has a session
}

TEST(StandInTest, EndpointsAreLoopbackUnlessAllowed) {
  using appcstandin::ParseEndpoint;
  std::string error;
  EXPECT_TRUE(ParseEndpoint("127.0.0.1:446", false, &error));
  EXPECT_TRUE(ParseEndpoint("[::1]:446", false, &error));
  EXPECT_TRUE(ParseEndpoint("localhost:1", false, &error));
  // The same address is refused here and accepted on the next line, so the flag alone decides.
  EXPECT_FALSE(ParseEndpoint("192.168.1.2:446", false, &error));
  EXPECT_TRUE(ParseEndpoint("192.168.1.2:446", true, &error));
  // The flag admits addresses, not names: a host name other than localhost is refused even with it
  // set.
  EXPECT_FALSE(ParseEndpoint("host.example:446", true, &error));
  // A port of 0 and a missing port are both refused, loopback address or not.
  EXPECT_FALSE(ParseEndpoint("127.0.0.1:0", false, &error));
  EXPECT_FALSE(ParseEndpoint("127.0.0.1", false, &error));
}

}  // namespace
