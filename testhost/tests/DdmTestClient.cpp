/*
 * Builds DDM request bytes for the tests and takes the host's answers apart again, over one
 * loopback TCP socket per client. Requests grow from the inside out: Obj heads its data with a
 * length and code point, Dss heads the result with a record header, and Cat joins records into a
 * chain. Send cuts a chain into frames and ends it with TURN, ReceiveFrames gathers frames up to
 * the host's TURN, and SplitReplies makes one Reply of each DATA frame for the Parse functions. A
 * conversation has to be allocated before a chain is exchanged on it.
 */
#include "testhost/tests/DdmTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "platform/CodePage.h"

namespace ddmtest {
namespace {

// The function-local static is built on the first call, and the language makes that first call
// safe among threads.
const platform::ByteTable& ToEbcdic() {
  static const platform::ByteTable t = *platform::BuildCodePageTable("ISO-8859-1", "IBM037", 0x3F);
  return t;
}
const platform::ByteTable& FromEbcdic() {
  static const platform::ByteTable t = *platform::BuildCodePageTable("IBM037", "ISO-8859-1", '?');
  return t;
}

// Big-endian: the bytes 0x12 0x34 give 0x1234. The bounds check comes before either byte is read,
// so a cut reply ends in an exception.
std::uint16_t Get16(const Bytes& d, std::size_t at) {
  if (at + 2 > d.size()) throw std::runtime_error("short data");
  return static_cast<std::uint16_t>(d[at] << 8 | d[at + 1]);
}
std::uint32_t Get32(const Bytes& d, std::size_t at) { return std::uint32_t(Get16(d, at)) << 16 | Get16(d, at + 2); }

}  // namespace

// The loop variable is unsigned so that characters above 0x7F don't become negative table indexes.
// One input byte gives one output byte.
Bytes E(const std::string& text) {
  Bytes b;
  for (unsigned char c : text) b.push_back(ToEbcdic()[c]);
  return b;
}

// Has no bounds check of its own: the caller answers for n readable bytes at p.
std::string A(const std::uint8_t* p, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(FromEbcdic()[p[i]]));
  return s;
}

// The resize pads or cuts: "QIWS" at 18 becomes 4 letters and 14 blanks, while a text longer than
// n loses its tail. Padding follows the conversion, so the blank is the EBCDIC 0x40.
Bytes Padded(const std::string& text, std::size_t n) {
  Bytes b = E(text);
  b.resize(n, 0x40);
  return b;
}

Bytes U16(std::uint16_t v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }
Bytes U32(std::uint32_t v) { return Cat({U16(static_cast<std::uint16_t>(v >> 16)), U16(static_cast<std::uint16_t>(v))}); }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The length counts itself and the code point, hence the 4: Obj(0x2116, {0xF1}) is 00 05 21 16 F1.
// It has 16 bits, so data may be at most 65531 bytes.
Bytes Obj(std::uint16_t cp, const Bytes& data) { return Cat({U16(static_cast<std::uint16_t>(data.size() + 4)), U16(cp), data}); }

// The length includes the six header bytes. In the format byte, 0x40 says another DSS follows and
// 0x10 that it has the same correlator; the low digit is 1 for a command and 3 for its data.
Bytes Dss(std::uint8_t format, std::uint16_t corr, const Bytes& body) {
  return Cat({U16(static_cast<std::uint16_t>(body.size() + 6)), {0xD0, format}, U16(corr), body});
}

Bytes Sqlstt(const std::string& text) {
  Bytes t = E(text);
  return Obj(0x2414, Cat({U32(static_cast<std::uint32_t>(t.size())), t}));
}

// The fixed widths add up to 62 bytes of data; Pkgnamcsn has the same layout plus a two-byte
// section number.
Bytes Pkgnamct(const std::string& rdb, const std::string& collection, const std::string& package, const std::string& token) {
  return Obj(0x2112, Cat({Padded(rdb, 18), Padded(collection, 18), Padded(package, 18), Padded(token, 8)}));
}

Bytes Pkgnamcsn(const std::string& rdb, const std::string& collection, const std::string& package,
                const std::string& token, std::uint16_t section) {
  return Obj(0x2113, Cat({Padded(rdb, 18), Padded(collection, 18), Padded(package, 18), Padded(token, 8), U16(section)}));
}

// Each length includes its own 4-byte header. Refusing lengths below 4 also keeps the loop moving,
// since a zero length would never advance pos. Duplicates are kept in the order they came.
std::vector<std::pair<std::uint16_t, Bytes>> Reply::Params() const {
  std::vector<std::pair<std::uint16_t, Bytes>> out;
  std::size_t pos = 0;
  while (pos + 4 <= data.size()) {
    std::uint16_t ll = Get16(data, pos), cp = Get16(data, pos + 2);
    if (ll < 4 || pos + ll > data.size()) throw std::runtime_error("bad parameter length");
    out.push_back({cp, Bytes(data.begin() + static_cast<std::ptrdiff_t>(pos + 4), data.begin() + static_cast<std::ptrdiff_t>(pos + ll))});
    pos += ll;
  }
  return out;
}

// Parses the whole reply on each call, so a bad length throws even when it lies behind the wanted
// parameter. The first match wins.
std::optional<Bytes> Reply::Param(std::uint16_t cp) const {
  for (auto& [c, d] : Params())
    if (c == cp) return d;
  return std::nullopt;
}

// Leaves pos just behind the SQLCA, which lets ParseSqldard read on from there. A leading 0xFF is
// a null SQLCA: one byte long, with null still true and sqlcode 0.
Sqlca ParseSqlca(const Bytes& d, std::size_t& pos) {
  Sqlca ca;
  if (d.at(pos++) == 0xFF) return ca;
  ca.null = false;
  ca.sqlcode = static_cast<std::int32_t>(Get32(d, pos));
  pos += 4;
  ca.sqlstate = A(&d.at(pos), 5);
  pos += 5 + 8;  // SQLSTATE, SQLERRPROC
  // A second indicator: 0xFF here means that the counters, warnings and tokens are absent, so errd
  // stays zero and tokens empty.
  if (d.at(pos++) == 0xFF) return ca;
  pos += 18;  // RDB name
  for (auto& e : ca.errd) {
    e = static_cast<std::int32_t>(Get32(d, pos));
    pos += 4;
  }
  pos += 11;  // SQLWARN
  // The message tokens have two strings, mixed and single-byte; the mixed one is stepped over.
  std::size_t mixed = Get16(d, pos);
  pos += 2 + mixed;
  std::size_t single = Get16(d, pos);
  pos += 2;
  std::string token;
  // 0xFF separates the tokens: QSYS FF NOLIB FF LIB gives three. The last has no separator behind
  // it and is added after the loop.
  for (std::size_t i = 0; i < single; ++i) {
    std::uint8_t b = d.at(pos + i);
    if (b == 0xFF) {
      ca.tokens.push_back(token);
      token.clear();
    } else {
      token += A(&b, 1);
    }
  }
  if (single) ca.tokens.push_back(token);
  pos += single;
  return ca;
}

// The layout is an SQLCA, a column count, then per column 12 fixed bytes and three texts.
std::vector<SqldaColumn> ParseSqldard(const Bytes& d, Sqlca& ca) {
  std::size_t pos = 0;
  ca = ParseSqlca(d, pos);
  std::size_t n = Get16(d, pos);
  pos += 2;
  std::vector<SqldaColumn> cols(n);
  // Each text is a mixed and a single-byte string, both with a length; only the second is kept. An
  // empty text still takes four bytes.
  auto text = [&]() {
    std::size_t m = Get16(d, pos);
    pos += 2 + m;
    std::size_t s = Get16(d, pos);
    pos += 2;
    std::string t = A(d.data() + pos, s);
    pos += s;
    return t;
  };
  for (auto& c : cols) {
    c.precision = static_cast<std::int16_t>(Get16(d, pos));
    c.scale = static_cast<std::int16_t>(Get16(d, pos + 2));
    c.length = static_cast<std::int32_t>(Get32(d, pos + 4));
    c.sqlType = static_cast<std::int16_t>(Get16(d, pos + 8));
    c.ccsid = Get16(d, pos + 10);
    pos += 12;
    c.name = text();
    c.label = text();
    c.comment = text();
  }
  // Lengths chain through the whole object, so one misread field would normally leave pos off the
  // end.
  if (pos != d.size()) throw std::runtime_error("SQLDARD has trailing bytes");
  return cols;
}

// Walks triplets of length, type and id. Two types carry columns, three bytes each: 09 76 D0 31 00
// 02 0F 07 02 yields type 0x31 length 2 and type 0x0F length 0x0702. Other triplets are skipped by
// their length.
std::vector<QueryColumn> ParseQrydsc(const Bytes& d) {
  std::vector<QueryColumn> cols;
  std::size_t pos = 0;
  while (pos < d.size()) {
    std::size_t len = d[pos];
    if (len < 3 || pos + len > d.size()) throw std::runtime_error("bad triplet");
    std::uint8_t type = d[pos + 1];
    if (type == 0x76 || type == 0x7F)
      for (std::size_t k = pos + 3; k < pos + len; k += 3) cols.push_back({d[k], Get16(d, k + 1)});
    pos += len;
  }
  return cols;
}

// Takes the data of all blocks joined together, because a row may start in one block and end in
// the next. Each row opens with FF for a null SQLCA and 00 for a data group that is present.
std::vector<Row> ParseRows(const Bytes& d, const std::vector<QueryColumn>& columns) {
  std::vector<Row> rows;
  std::size_t pos = 0;
  auto need = [&](std::size_t n) {
    if (pos + n > d.size()) throw std::runtime_error("the data ends inside a row");
  };
  while (pos < d.size()) {
    need(2);
    if (d[pos] != 0xFF) throw std::runtime_error("a row with an SQLCA");
    if (d[pos + 1] != 0x00) throw std::runtime_error("a null data group");
    pos += 2;
    Row row;
    for (const auto& c : columns) {
      // An odd type is nullable and has an indicator byte before the value. For 0xFF no value
      // bytes follow, but an entry is still added so that row indexes match the columns.
      if (c.type & 1) {
        need(1);
        if (d[pos++] == 0xFF) {
          row.push_back(std::nullopt);
          continue;
        }
      }
      std::uint8_t base = c.type & 0xFE;
      // For most types the length is the byte count. Packed decimals hold the precision in the
      // high byte: 11 digits take 11 / 2 + 1 = 6 bytes. Zoned ones take a byte per digit, and
      // varying values carry their real length in the data.
      std::size_t n = c.length;
      if (base == 0x0E) n = (c.length >> 8) / 2 + 1;
      if (base == 0x10) n = c.length >> 8;
      if (base == 0x32) {
        need(2);
        n = Get16(d, pos);
        pos += 2;
      }
      need(n);
      row.push_back(Bytes(d.begin() + static_cast<std::ptrdiff_t>(pos), d.begin() + static_cast<std::ptrdiff_t>(pos + n)));
      pos += n;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Only connects; the host sees no frame until Allocate or one of the send methods is called.
CDdmTestClient::CDdmTestClient(std::uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("cannot connect to the test host");
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

CDdmTestClient::~CDdmTestClient() {
  if (fd_ >= 0) ::close(fd_);
}

// A refusal is returned in the codes, not thrown, so that tests can compare it. Only silence from
// the host becomes an exception here.
AllocateResult CDdmTestClient::Allocate(const appcwire::AllocateRequest& request) {
  appcwire::WriteFrame(fd_, appcwire::MakeAllocate(request));
  auto f = appcwire::ReadFrame(fd_, parser_, std::chrono::seconds(10));
  if (!f) throw std::runtime_error("no allocate reply");
  return {appcwire::DecodeAllocateReply(*f), (f->flags & appcwire::kFlagDeferred) != 0};
}

AllocateResult CDdmTestClient::Allocate(const std::string& user, const std::string& password, const std::string& location) {
  appcwire::AllocateRequest a;
  a.providerKind = 1;
  a.location = location;
  a.tpName = {0x07, 0xF6, 0xC4, 0xC2};
  a.mode = "QPCSUPP";
  a.userId = user;
  a.password = password;
  return Allocate(a);
}

// A chain of 1200 bytes goes out as frames of 512, 512 and 176 bytes; an empty one as a TURN
// alone.
void CDdmTestClient::Send(const Bytes& chain) {
  // DATA frames of at most 512 bytes and the TURN, written at once.
  Bytes out;
  for (std::size_t pos = 0; pos < chain.size(); pos += 512) {
    std::size_t n = std::min<std::size_t>(512, chain.size() - pos);
    Bytes f = appcwire::EncodeFrame(appcwire::MakeData({chain.data() + pos, n}));
    out.insert(out.end(), f.begin(), f.end());
  }
  Bytes turn = appcwire::EncodeFrame(appcwire::MakeTurn());
  out.insert(out.end(), turn.begin(), turn.end());
  SendRaw(out);
}

// send may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed link into an
// error return, where SIGPIPE would kill the test process.
void CDdmTestClient::SendRaw(const Bytes& out) {
  for (std::size_t pos = 0; pos < out.size();) {
    ssize_t n = ::send(fd_, out.data() + pos, out.size() - pos, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send failed");
    pos += static_cast<std::size_t>(n);
  }
}

// The timeout applies to each frame, not to the whole reply. The TURN is returned as the last
// frame, and ended becomes true only when reading stopped for another reason than TURN or timeout.
std::vector<appcwire::Frame> CDdmTestClient::ReceiveFrames(std::chrono::milliseconds timeout, bool* ended) {
  std::vector<appcwire::Frame> frames;
  if (ended) *ended = false;
  for (;;) {
    bool timedOut = false;
    auto f = appcwire::ReadFrame(fd_, parser_, timeout, &timedOut);
    if (!f) {
      if (ended) *ended = !timedOut;
      return frames;
    }
    bool turn = f->type == appcwire::FrameType::Turn;
    frames.push_back(std::move(*f));
    if (turn) return frames;
  }
}

std::vector<Reply> CDdmTestClient::SplitReplies(const std::vector<appcwire::Frame>& frames) {
  std::vector<Reply> out;
  for (const auto& f : frames) {
    if (f.type != appcwire::FrameType::Data) continue;
    const Bytes& d = f.payload;
    // One DSS per record: LL D0 format correlator, then one object.
    if (d.size() < 10 || d[2] != 0xD0 || Get16(d, 0) != d.size()) throw std::runtime_error("a record is not one DSS");
    Reply r;
    r.format = d[3];
    r.correlator = Get16(d, 4);
    std::uint16_t ll = Get16(d, 6);
    if (ll + 6u != d.size()) throw std::runtime_error("the object does not fill its DSS");
    r.codePoint = Get16(d, 8);
    r.data.assign(d.begin() + 10, d.end());
    out.push_back(std::move(r));
  }
  return out;
}

// Only a TURN at the end proves the reply complete, so a timeout and a lost link both throw, and
// frames already received are dropped.
std::vector<Reply> CDdmTestClient::Exchange(const Bytes& chain) {
  Send(chain);
  bool ended = false;
  auto frames = ReceiveFrames(std::chrono::seconds(10), &ended);
  if (frames.empty() || frames.back().type != appcwire::FrameType::Turn) throw std::runtime_error("no complete reply");
  return SplitReplies(frames);
}

void CDdmTestClient::Deallocate() {
  appcwire::WriteFrame(fd_, appcwire::MakeDeallocate({2}));
}

// Four DSSes but three requests: the probe and its statement share correlator 3. The probe tries
// to prepare a DECLARE, which can't succeed, so its SQLCODE tells whether the package exists: -805
// if not, -84 if it does.
Bytes ConnectChain(const std::string& rdb, const std::string& collection, const std::string& package, std::uint16_t ccsid,
                   bool allowUpdate) {
  Bytes pid = Cat({E("VQODBC400."), U16(0x1234)});
  Bytes excsat = Obj(0x1041, Cat({Obj(0x115E, pid),
                                  Obj(0x1404, Cat({U16(0x1403), U16(3), U16(0x1444), U16(3), U16(0x240F), U16(3),
                                                   U16(0x2407), U16(3)})),
                                  Obj(0x1147, E("Windows3.X")), Obj(0x116D, E("ODBC_Client"))}));
  Bytes accrdb = Obj(0x2001, Cat({Obj(0x2110, Padded(rdb, 18)), Obj(0x210F, U16(0x2407)), Obj(0x002F, E("QTDSQL400")),
                                  Obj(0x0035, Obj(0x119C, U16(ccsid))), Obj(0x211A, {std::uint8_t(allowUpdate ? 0xF1 : 0xF0)}),
                                  Obj(0x112E, E("QEL01011")), Obj(0x2121, U16(0x243C)), Obj(0x2120, U16(0x2426)),
                                  Obj(0x213B, {0xF1})}));
  Bytes probe = Obj(0x200D, Cat({Pkgnamcsn(rdb, collection, package, "TESTTOKN", 2), Obj(0x2116, {0xF1})}));
  return Cat({Dss(0x41, 1, excsat), Dss(0x41, 2, accrdb), Dss(0x51, 3, probe), Dss(0x03, 3, Sqlstt("DECLARE CUR2 CURSOR FOR C2"))});
}

// Thirteen requests: begin bind, ten statements, end bind and commit. All name the same
// consistency token as the probe, or later prepares would not match the package.
Bytes BindChain(const std::string& rdb, const std::string& collection, const std::string& package) {
  Bytes chain = Dss(0x41, 1, Obj(0x2002, Cat({Pkgnamct(rdb, collection, package, "TESTTOKN"), Obj(0x211D, U16(0x2422)),
                                               Obj(0x2128, E(collection)), Obj(0x211E, U16(0x2425)),
                                               Obj(0x119A, Obj(0x119C, U16(37))), Obj(0x2124, U16(0x2445)),
                                               Obj(0x211C, U16(0x241F)), Obj(0x2132, U16(0x2417)),
                                               Obj(0x2122, U16(0x2429)), Obj(0x2121, U16(0x243C)),
                                               Obj(0x2120, U16(0x2426)), Obj(0x2123, U16(0x242E)),
                                               Obj(0x0045, E("Qel Software Package"))})));
  // Section n travels with correlator n + 1, since the begin took 1; section 7 is thus request 8.
  for (std::uint16_t n = 1; n <= 10; ++n) {
    std::string text = "DECLARE CUR" + std::to_string(n) + " CURSOR FOR C" + std::to_string(n);
    chain = Cat({chain, Dss(0x51, static_cast<std::uint16_t>(n + 1), Obj(0x2004, Pkgnamcsn(rdb, collection, package, "TESTTOKN", n))),
                 Dss(0x43, static_cast<std::uint16_t>(n + 1), Sqlstt(text))});
  }
  // The 10 is the highest section number and has to follow the loop's bound.
  return Cat({chain, Dss(0x41, 12, Obj(0x2009, Cat({Pkgnamct(rdb, collection, package, "TESTTOKN"), Obj(0x2127, U16(10))}))),
              Dss(0x01, 13, Obj(0x200E, {}))});
}

}  // namespace ddmtest
