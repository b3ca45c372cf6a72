// The library over the TCP transport: the scripted host behind a loopback socket that speaks
// the frames of common/AppcWire.h, as the test host does.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "common/Names.h"
#include "drda/tests/support/LibraryFixture.h"
#include "platform/Profile.h"

namespace drdatest {
namespace {

// Accepts connections and hands every frame to a partner of the scripted host.
class CTcpBridge {
 public:
  // The address is zeroed, so the port asked for is 0 and the system picks a free one, which
  // getsockname reads back. The socket listens before the constructor returns, so a client may
  // connect at once. The thread starts last, when the socket and port it depends on are set.
  explicit CTcpBridge(appcstandin::IInProcessHost& host) : host_(host) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(listen_, 4);
    thread_ = std::thread([this] { Run(); });
  }
  // The flag is set before the shutdown wakes a waiting accept, so Run finds it set. A connection
  // still being served is finished first, because Run looks at the flag only between connections.
  ~CTcpBridge() {
    stop_ = true;
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    thread_.join();
  }
  std::uint16_t Port() const { return port_; }

 private:
  // Serves one connection at a time until accept fails. A wire error ends only the connection it
  // happened on.
  void Run() {
    while (!stop_) {
      int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) return;
      // Partner and parser are made anew for each connection, so no state or half-read frame
      // passes to the next one.
      auto partner = host_.Accept();
      appcwire::CFrameParser parser;
      try {
        while (auto f = appcwire::ReadFrame(fd, parser, std::chrono::seconds(10))) {
          std::vector<appcwire::Frame> replies;
          partner->OnFrame(*f, replies);
          for (const auto& r : replies) appcwire::WriteFrame(fd, r);
          // Tested after the replies are written, so an answer to the deallocation still goes out.
          if (f->type == appcwire::FrameType::Deallocate) break;
        }
      } catch (const appcwire::CWireError&) {
      }
      ::close(fd);
    }
  }
  appcstandin::IInProcessHost& host_;
  int listen_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class TcpTransportTest : public CLibraryTest {};

TEST_F(TcpTransportTest, ConnectQueryDisconnectOverLoopback) {
  CTcpBridge bridge(host);
  // The port is known only once the bridge exists. The entry's name must match the location used
  // for the connect.
  platform::WriteProfileString(names::kAppcConfigIni, "Systems", "TCPHOST", "127.0.0.1:" + std::to_string(bridge.Port()));
  model.columns = {CColumnSpec{452, 4, 0, 0, "C", ""}, CColumnSpec{449, 30, 0, 0, "V", ""}};
  // Each row has 4 + 1 + 2 + 5 = 12 bytes of column data, so 500 rows need at least six blocks of
  // 1000 bytes.
  for (int i = 0; i < 500; ++i) model.rows = model.rows + RowSqlcaPrefix() + CharValue("ROW", 4) + Present(VarcharValue("VALUE"));
  model.blockBytes = 1000;
  for (std::int32_t kind : {1, 2}) {
    SCOPED_TRACE(kind);
    CConnectArgs a;
    a.kind = kind;
    a.location = "TCPHOST";
    a.blockSize = 2048;
    std::int32_t h = -1;
    ASSERT_EQ(Connect(&h, a), 0) << Drda().LastError();
    std::int16_t section = 0;
    ASSERT_EQ(Drda().PrepareSelect(h, "SELECT C, V FROM T", &section, nullptr), 0) << Drda().LastError();
    ASSERT_EQ(Drda().Select(h, section), 0) << Drda().LastError();
    char* row = nullptr;
    std::uint16_t* ends = nullptr;
    int n = 0;
    while (Drda().Fetch(h, section, &row, &ends) == 0) {
      EXPECT_EQ(ends[2], 4 + 1 + 2 + 5);
      ++n;
    }
    EXPECT_EQ(n, 500);
    EXPECT_EQ(Drda().Close(h, section, 1), 0);
    // The test disconnects by itself while the bridge still runs. The bridge is a local object and
    // is gone before the fixture's TearDown, so no handle may be left for that.
    handles.clear();
    EXPECT_EQ(Drda().Disconnect(h), 0);
  }
  // The sign-on went in the ALLOCATE frame, the password only there.
  ASSERT_EQ(host.allocations.size(), 2u);
  EXPECT_EQ(host.allocations[0].location, "TCPHOST");
}

}  // namespace
}  // namespace drdatest
