#include "tests/support/ScriptedHost.h"

#include <cstdlib>
#include <stdexcept>

#include "common/Names.h"
#include "platform/Profile.h"
#include "tests/support/Ebcdic037.h"

namespace drdatest {

std::string DistDirectory() {
  if (const char* d = std::getenv("DVODBC_DIST_DIR"); d && *d) return d;
  return DVODBC_DIST_DIR_DEFAULT;
}

bool CRequest::Has(std::uint16_t cp) const {
  for (auto c : codePoints)
    if (c == cp) return true;
  return false;
}

Bytes CRequest::Stream() const {
  Bytes s;
  for (const auto& d : dss) s = s + d;
  return s;
}

// codePoints and dss run in parallel, so one index serves both. The result is the whole DSS with
// its headers, which is why SqlsttText starts at byte 14.
Bytes CRequest::Find(std::uint16_t cp) const {
  for (std::size_t i = 0; i < dss.size(); ++i)
    if (codePoints[i] == cp) return dss[i];
  return {};
}

// Six bytes of DSS header and two of object length come first, so the code point is the big-endian
// pair at 8 and 9: 0x20 0x0D gives 0x200D. A DSS under ten bytes gives 0.
std::uint16_t CodePointOf(const Bytes& d) {
  if (d.size() < 10) return 0;
  return static_cast<std::uint16_t>(d[8] << 8 | d[9]);
}

// Inverts E by search: each byte is compared with the encoding of the characters 32 to 126.
// Characters that E rejects are passed over, and a byte that matches none becomes '?'.
std::string SqlsttText(const Bytes& d) {
  // DSS header 6, object header 4, 4-byte length.
  std::string s;
  for (std::size_t i = 14; i < d.size(); ++i) {
    std::uint8_t b = d[i];
    char found = '?';
    for (int c = 32; c < 127; ++c) {
      try {
        if (E(static_cast<char>(c)) == b) {
          found = static_cast<char>(c);
          break;
        }
      } catch (const std::invalid_argument&) {
      }
    }
    s.push_back(found);
  }
  return s;
}

// The DSS format byte is derived from the object's own code point and its place in the chain.
// SQLCARD, SQLDARD, QRYDSC and QRYDTA travel as object DSSes (3), everything else as reply DSSes
// (2), and 0x40 says that another DSS follows. An SQLCARD is thus 0x43 in the middle of a chain
// and 0x03 at its end.
CReply Chain(const std::vector<std::pair<std::uint16_t, Bytes>>& objects) {
  CReply r;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    bool last = i + 1 == objects.size();
    std::uint16_t cp = static_cast<std::uint16_t>(objects[i].second.size() >= 4
                                                      ? objects[i].second[2] << 8 | objects[i].second[3]
                                                      : 0);
    bool object = cp == 0x2408 || cp == 0x2411 || cp == 0x241A || cp == 0x241B;
    std::uint8_t format = static_cast<std::uint8_t>((object ? 0x03 : 0x02) | (last ? 0x00 : 0x40));
    r.dss.push_back(Dss(format, objects[i].first, objects[i].second));
  }
  return r;
}

CReply Chain(std::initializer_list<std::pair<std::uint16_t, Bytes>> objects) {
  return Chain(std::vector<std::pair<std::uint16_t, Bytes>>(objects));
}

namespace {

// One conversation with the host. It holds a plain reference to the host, so alive_ must be
// checked before host_ is touched.
class CPartner : public appcstandin::IInProcessPartner {
 public:
  explicit CPartner(CScriptedHost& host) : host_(host), alive_(host.alive) {}

  void OnFrame(const appcwire::Frame& frame, std::vector<appcwire::Frame>& out) override {
    using appcwire::FrameType;
    if (alive_.expired()) return;  // the test that played the host is over
    switch (frame.type) {
      case FrameType::Allocate: {
        auto a = appcwire::DecodeAllocate(frame);
        // Only the length of the password is kept for the test.
        a.password = std::string(a.password.size(), '*');
        host_.allocations.push_back(a);
        appcwire::AppcCodes codes;
        if (!host_.allocateReplies.empty()) {
          codes = host_.allocateReplies.front();
          host_.allocateReplies.pop_front();
        }
        // Deferring applies to failures alone; a successful allocation is reported as such
        // whatever the flag says.
        out.push_back(appcwire::MakeAllocateReply(codes, !codes.IsOk() && host_.deferAllocateFailure));
        break;
      }
      // Data frames need not end where a DSS ends, so the bytes are just collected until the turn.
      case FrameType::Data: stream_.insert(stream_.end(), frame.payload.begin(), frame.payload.end()); break;
      case FrameType::Turn: {
        CRequest r;
        std::size_t p = 0;
        // The first two bytes of a DSS are its big-endian length, header included: 0x00 0x2A means
        // 42 bytes. A length under 6 or past the end stops the split, which also keeps a zero
        // length from looping forever; the remaining bytes are dropped with the stream.
        while (p + 6 <= stream_.size()) {
          std::size_t n = static_cast<std::size_t>(stream_[p] << 8 | stream_[p + 1]);
          if (n < 6 || p + n > stream_.size()) break;
          r.dss.emplace_back(stream_.begin() + static_cast<std::ptrdiff_t>(p),
                             stream_.begin() + static_cast<std::ptrdiff_t>(p + n));
          r.codePoints.push_back(CodePointOf(r.dss.back()));
          p += n;
        }
        stream_.clear();
        // Recorded before the script runs, so the script can count the current request too.
        // Without a script the reply is a bare turn.
        host_.requests.push_back(r);
        CReply reply = host_.script ? host_.script(r) : CReply{};
        // The injection goes out ahead of everything else, even when the link is then dropped. A
        // dropped link suppresses the error, the data and the turn.
        if (reply.inject) out.push_back(appcwire::MakeInject(*reply.inject));
        if (reply.dropLink) {
          out.push_back(appcwire::MakeDeallocate({2}));
          break;
        }
        if (reply.programError) out.push_back(appcwire::MakeSendError());
        for (const auto& d : reply.dss) out.push_back(appcwire::MakeData(d));
        if (!reply.hang) out.push_back(appcwire::MakeTurn());
        break;
      }
      case FrameType::Deallocate: ++host_.deallocations; break;
      default: break;
    }
  }

 private:
  CScriptedHost& host_;
  std::weak_ptr<int> alive_;
  Bytes stream_;
};

std::uint32_t BlockSizeOf(const Bytes& dss) {
  // QRYBLKSZ follows PKGNAMCSN (68 bytes) inside the command: 6 + 4 + 68 + 4.
  if (dss.size() < 86) return 32767;
  // Big-endian like the other lengths: 00 00 10 00 is a block of 4096 bytes.
  return static_cast<std::uint32_t>(dss[82] << 24 | dss[83] << 16 | dss[84] << 8 | dss[85]);
}

}  // namespace

std::unique_ptr<appcstandin::IInProcessPartner> CScriptedHost::Accept() { return std::make_unique<CPartner>(*this); }

// Appends the next slice of rows to the given objects, and the end of the query once the rows are
// used up. Slices are cut by byte count, so a row may span two blocks. With 10000 row bytes and
// blockBytes 4096, the replies carry 4096, 4096 and 1808 bytes, and the third also carries the
// end.
CReply CHostModel::NextBlock(std::vector<std::pair<std::uint16_t, Bytes>> objects) {
  std::size_t n = std::min(blockBytes, rows.size() - sent_);
  if (n > 0) {
    objects.push_back({1, Qrydta(Bytes(rows.begin() + static_cast<std::ptrdiff_t>(sent_),
                                       rows.begin() + static_cast<std::ptrdiff_t>(sent_ + n)))});
    sent_ += n;
  }
  if (sent_ >= rows.size()) {
    if (endWithRowSqlca) {
      Bytes endRow = SqlcaBytes(100, "02000") + Bytes{0xFF};
      if (n > 0) {
        // The end row belongs in the same QRYDTA as the last rows. Its four header bytes, length
        // and code point, are stripped and the object is built again so that the length covers
        // both.
        Bytes last = objects.back().second;
        Bytes data(last.begin() + 4, last.end());
        objects.back().second = Qrydta(data + endRow);
      } else {
        objects.push_back({1, Qrydta(endRow)});
      }
    } else {
      objects.push_back({1, EndqryRm(4)});
      objects.push_back({1, SqlCard(100, "02000")});
    }
  }
  return Chain(objects);
}

// The first code point that matches decides the whole reply, so the order of the tests matters for
// chained requests. A negative SQLCODE is preceded by an error reply message; zero and positive
// ones go out in the SQLCA alone.
CReply CHostModel::Answer(const CRequest& r) {
  if (r.Has(0x1041)) {
    // The connect chain is answered in one go, under correlators 1, 2 and 3 in that order.
    std::vector<std::pair<std::uint16_t, Bytes>> o{{1, Excsatrd()}, {2, Accrdbrm(prdid)}};
    if (probeSqlcode) o.push_back({3, SqlDard({}, SqlcaBytes(*probeSqlcode, "51002", "QELPACKG0 QIWS"))});
    else o.push_back({3, SqlDard({})});
    return Chain(o);
  }
  if (r.Has(0x2002)) {
    if (bindSqlcode == 0) return Chain({{12, SqlCard(0, "00000")}});
    return Chain({{12, ReplyMessage(0x2213, 8)}, {12, SqlCard(bindSqlcode, "42704", "QIWS XLIB LIB")}});
  }
  if (r.Has(0x200A)) {
    statements.push_back(SqlsttText(r.Find(0x2414)));
    if (execImmediateSqlcode < 0)
      return Chain({{1, ReplyMessage(0x2213, 8)}, {1, SqlCard(execImmediateSqlcode, "42501", "QELPACKG0 QIWS SQLPKG")}});
    return Chain({{1, SqlCard(execImmediateSqlcode, "00000", "", rowCount)}});
  }
  if (r.Has(0x200D)) {
    statements.push_back(SqlsttText(r.Find(0x2414)));
    if (prepareSqlcode < 0)
      return Chain({{1, ReplyMessage(0x2213, 8)}, {1, SqlDard({}, SqlcaBytes(prepareSqlcode, "42704", "MYTABLE MYLIB FILE"))}});
    return Chain({{1, SqlDard(columns)}});
  }
  if (r.Has(0x200C)) {
    // Each open replays the rows from the start.
    sent_ = 0;
    // The requested size can only lower blockBytes, and the lower value stays: after an open
    // asking for 2048, a later one asking for 8192 still gets 2048. The size is read from the
    // first DSS, so the open must lead its chain.
    blockBytes = std::min<std::size_t>(blockBytes, BlockSizeOf(r.dss[0]));
    std::vector<std::pair<std::uint16_t, Bytes>> o{{1, OpnqryRm()}, {1, Qrydsc(columns, rowSqlca)}};
    // sent_ is still 0 here, so the first continue request delivers the first rows.
    if (emptyFirstBlock) return Chain(o);
    return NextBlock(o);
  }
  if (r.Has(0x2006)) return NextBlock({});
  if (r.Has(0x2005)) return Chain({{1, SqlCard(0, "00000")}});
  if (r.Has(0x200B)) {
    if (executeSqlcode < 0)
      return Chain({{1, ReplyMessage(0x2213, 8)}, {1, SqlCard(executeSqlcode, "42704", "MYTABLE MYLIB FILE")}});
    return Chain({{1, SqlCard(executeSqlcode, executeSqlcode == 100 ? "02000" : "00000", "", rowCount)}});
  }
  if (r.Has(0x200E) || r.Has(0x200F)) return Chain({{1, Ddm(0x220C, Ddm(0x1149, U16(4)) + Ddm(0x2115, {0x01}))}, {1, SqlCard(0, "00000")}});
  return Chain({{1, ReplyMessage(0x1250, 8)}});
}

// The library is loaded and bound once, on first use. If anything throws, the static stays
// uninitialized and the next call tries again.
CDrdaBinding& CDrdaBinding::Get() {
  static CDrdaBinding b = [] {
    CDrdaBinding d;
    ::setenv("DVODBC_LIBDIR", DistDirectory().c_str(), 1);
    d.library = platform::CLibrary::Load(names::kDrdaLibrary, reinterpret_cast<const void*>(&CodePointOf));
    if (!d.library) throw std::runtime_error("libvqdrda32.so not found");
    // The procedure type comes from the field itself. A missing export throws, so a binding
    // returned by Get has no null entry.
    auto bind = [&](auto& f, const char* name) {
      f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(d.library.Symbol(name));
      if (!f) throw std::runtime_error(std::string("missing ") + name);
    };
    bind(d.EbcdicToAnsi, drdalib::kNameEbcdicToAnsi);
    bind(d.Connect, drdalib::kNameConnect);
    bind(d.Disconnect, drdalib::kNameDisconnect);
    bind(d.PrepareSelect, drdalib::kNamePrepareSelect);
    bind(d.PrepareExecute, drdalib::kNamePrepareExecute);
    bind(d.Select, drdalib::kNameSelect);
    bind(d.SelectWithParams, drdalib::kNameSelectWithParams);
    bind(d.Execute, drdalib::kNameExecute);
    bind(d.ExecuteWithParams, drdalib::kNameExecuteWithParams);
    bind(d.ExecDirect, drdalib::kNameExecDirect);
    bind(d.DescribeColumn, drdalib::kNameDescribeColumn);
    bind(d.Fetch, drdalib::kNameFetch);
    bind(d.Commit, drdalib::kNameCommit);
    bind(d.Rollback, drdalib::kNameRollback);
    bind(d.Close, drdalib::kNameClose);
    bind(d.ErrorMsg, drdalib::kNameErrorMsg);
    bind(d.OSVersion, drdalib::kNameOSVersion);
    return d;
  }();
  return b;
}

std::string CDrdaBinding::LastError() const {
  char buffer[1024];
  // Passed in as the buffer's capacity; the text is then read up to its terminating zero, not by
  // the returned length.
  std::uint16_t length = sizeof(buffer);
  ErrorMsg(buffer, &length);
  return std::string(buffer);
}

void InstallHost(CScriptedHost* host, const std::vector<std::pair<std::string, std::string>>& options) {
  ::setenv("DVODBC_LIBDIR", DistDirectory().c_str(), 1);
  for (const char* lib : {"M32APPC.DLL", "EHNAP32.DLL", "WAPPC32.DLL"}) {
    // The stand-ins stay loaded for the life of the process; this handle only finds them.
    platform::CLibrary l = platform::CLibrary::Load(lib, reinterpret_cast<const void*>(&CodePointOf));
    if (!l) throw std::runtime_error(std::string("stand-in missing: ") + lib);
    auto set = l.Entry<void(appcstandin::IInProcessHost*)>("AppcStandInSetInProcessHost");
    if (!set) throw std::runtime_error("stand-in without AppcStandInSetInProcessHost");
    set(host);
  }
  std::string ini(names::kAppcConfigIni);
  // Both sections are emptied first, so options of an earlier test don't leak into this one.
  platform::WriteProfileString(ini, "Systems", std::nullopt, std::nullopt);
  platform::WriteProfileString(ini, "Options", std::nullopt, std::nullopt);
  platform::WriteProfileString(ini, "Systems", "S1", "inprocess");
  platform::WriteProfileString(ini, "Options", "HostCcsid", "37");
  // Written after HostCcsid, so a test can override it with an option of that name.
  for (const auto& [k, v] : options) platform::WriteProfileString(ini, "Options", k, v);
}

}  // namespace drdatest
