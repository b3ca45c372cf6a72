#include "tests/support/DrdaHostFixture.h"

#include <charconv>
#include <cstring>

#include "common/AppcProviders.h"
#include "common/Names.h"
#include "platform/Profile.h"

namespace drdahost {
namespace {

// Requires scale to be at most digits.size(). "00123" with scale 2 splits into "001" and "23" and
// gives "1.23"; a whole part of zeros only becomes "0".
std::string DecimalText(bool negative, std::string digits, int scale) {
  // digits holds exactly precision digits; the last `scale` follow the point.
  std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(scale));
  std::string fraction = digits.substr(digits.size() - static_cast<std::size_t>(scale));
  std::size_t nz = whole.find_first_not_of('0');
  whole = nz == std::string::npos ? "0" : whole.substr(nz);
  std::string text = whole + (scale > 0 ? "." + fraction : "");
  // A zero with a negative sign is printed without the minus.
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  return (negative && !zero ? "-" : "") + text;
}

// The first byte is sign-extended and the others are shifted in below it, so FF FE gives -2. Needs
// one to eight bytes.
std::string BigEndianText(const std::uint8_t* p, std::size_t n) {
  std::int64_t v = static_cast<std::int8_t>(p[0]);
  for (std::size_t i = 1; i < n; ++i) v = (v << 8) | p[i];
  return std::to_string(v);
}

}  // namespace

// Precision 4 and 5 both take five digit nibbles, three bytes with the sign. 01 23 4D with
// precision 4 and scale 2 reads as 01234, loses the leading nibble and gives "-12.34".
std::string DecodePacked(const std::uint8_t* bytes, int precision, int scale) {
  // Two digits a byte, the sign in the low nibble of the last byte; an even precision has a
  // leading zero nibble.
  int nibbles = precision / 2 * 2 + 1;
  std::string digits;
  for (int i = 0; i < nibbles; ++i) {
    std::uint8_t b = bytes[i / 2];
    std::uint8_t d = i % 2 ? b & 0x0F : b >> 4;
    if (d > 9) return "<bad digit>";
    digits.push_back(static_cast<char>('0' + d));
  }
  std::uint8_t sign = bytes[nibbles / 2] & 0x0F;
  // A to F are accepted as signs; of these only B and D make the value negative.
  if (sign < 0x0A) return "<bad sign>";
  if (static_cast<int>(digits.size()) > precision) digits.erase(0, 1);
  return DecimalText(sign == 0x0B || sign == 0x0D, digits, scale);
}

// Each byte holds one digit in its low nibble. The zone must be F except in the last byte, where
// it is the sign: F1 F2 D3 with scale 0 gives "-123".
std::string DecodeZoned(const std::uint8_t* bytes, int precision, int scale) {
  std::string digits;
  for (int i = 0; i < precision; ++i) {
    std::uint8_t d = bytes[i] & 0x0F;
    std::uint8_t zone = bytes[i] >> 4;
    if (d > 9 || (i + 1 < precision && zone != 0x0F)) return "<bad digit>";
    digits.push_back(static_cast<char>('0' + d));
  }
  std::uint8_t zone = bytes[precision - 1] >> 4;
  return DecimalText(zone == 0x0B || zone == 0x0D || zone == 0x07, digits, scale);
}

// to_chars writes the fewest digits that read back as the same value and no terminating NUL, hence
// the end pointer.
std::string ShortestDouble(double v) {
  char b[64];
  auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

// Kept apart from the double version because widening first would show extra digits: 0.1f prints
// as "0.1", but as a double it would be 0.10000000149011612.
std::string ShortestFloat(float v) {
  char b[64];
  auto r = std::to_chars(b, b + sizeof b, v);
  return std::string(b, r.ptr);
}

testhost::HostConfig CDrdaHostTest::MakeConfig() {
  testhost::HostConfig c = DefaultConfig();
  c.ccsid = Ccsid();
  return c;
}

void CDrdaHostTest::SetUp() {
  CTestHostFixture::SetUp();
  // A failed ASSERT in the base SetUp only leaves that function, so it has to be checked here
  // before going on.
  if (HasFatalFailure()) return;
  ASSERT_TRUE(platform::WriteProfileString(names::kAppcConfigIni, names::kAppcOptionsSection, appc::kOptHostCcsid,
                                           std::to_string(Ccsid())));
  Drda();  // loaded once per process, like the driver does
}

void CDrdaHostTest::TearDown() {
  // Connections go in reverse order of opening, and before the base fixture is torn down.
  for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) Drda().Disconnect(*it);
  handles_.clear();
  CTestHostFixture::TearDown();
}

std::uint16_t CDrdaHostTest::Connect(std::int32_t* handle, const ConnectArgs& a) {
  std::string rdb = a.rdbName.empty() ? RdbName() : a.rdbName;
  std::string location = a.location.empty() ? SystemName() : a.location;
  std::string user = a.userId.empty() ? User().name : a.userId;
  std::string password = a.password.empty() ? User().password : a.password;
  std::uint16_t rc = Drda().Connect(a.kind, "", rdb.c_str(), location.c_str(), "QPCSUPP", "QTDSQL400",
                                    a.collection.c_str(), a.package.c_str(), user.c_str(), password.c_str(), handle,
                                    Ccsid(), a.isolation, a.blockSize, 1);
  if (rc == 0) handles_.push_back(*handle);
  return rc;
}

// The failure is not fatal: the test runs on with -1, so callers must be ready for that handle.
std::int32_t CDrdaHostTest::ConnectOrFail(const ConnectArgs& a) {
  std::int32_t h = -1;
  std::uint16_t rc = Connect(&h, a);
  if (rc != 0) {
    std::string seen;
    for (const auto& c : Conversations()) seen += " [" + c.user + "@" + c.location + " " + c.mode + ": " + c.outcome + "]";
    ADD_FAILURE() << "connect failed with " << rc << ": " << LastError() << "; the host saw" << (seen.empty() ? " nothing" : seen);
  }
  return rc == 0 ? h : -1;
}

std::vector<ColumnDescription> CDrdaHostTest::Describe(std::int32_t handle, std::int16_t section, std::int16_t count) {
  std::vector<ColumnDescription> columns(static_cast<std::size_t>(count));
  for (std::int16_t i = 0; i < count; ++i) {
    // The fill pattern makes a field that the library leaves unset stand out instead of passing as
    // a plausible zero. Columns are numbered from 1 in the call below.
    std::memset(&columns[static_cast<std::size_t>(i)], 0xAA, sizeof(ColumnDescription));
    EXPECT_EQ(Drda().DescribeColumn(handle, section, i + 1, &columns[static_cast<std::size_t>(i)]), 0)
        << "column " << i + 1 << ": " << LastError();
  }
  return columns;
}

// ends needs one entry more than there are columns: value k lies from ends[k] up to ends[k + 1].
// With ends 0, 5, 8 the second value is bytes 5 to 7. Every column adds exactly one value, even a
// malformed one, so positions stay aligned.
Row CDrdaHostTest::DecodeRow(std::int32_t handle, const std::vector<ColumnDescription>& columns, const char* row,
                             const std::uint16_t* ends) {
  Row out;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const ColumnDescription& c = columns[k];
    const auto* p = reinterpret_cast<const std::uint8_t*>(row) + ends[k];
    std::size_t size = ends[k + 1] - ends[k];
    if (c.nullable) {
      if (size == 0) {
        out.push_back("<missing null indicator>");
        continue;
      }
      // A NULL consists of the indicator byte alone; anything after it is reported.
      if (*p == 0xFF) {
        out.push_back(std::nullopt);
        if (size != 1) out.back() = "<bytes after NULL>";
        continue;
      }
      ++p;
      --size;
    }
    std::size_t length = static_cast<std::size_t>(c.length);
    if (c.varying) {
      if (size < 2) {
        out.push_back("<short varying value>");
        continue;
      }
      // A varying value carries its own length, which replaces the described one: 00 03 must be
      // followed by exactly three bytes.
      length = static_cast<std::size_t>(p[0] << 8 | p[1]);
      p += 2;
      size -= 2;
    }
    if (size != length) {
      out.push_back("<value of " + std::to_string(size) + " bytes, expected " + std::to_string(length) + ">");
      continue;
    }
    switch (c.sqlType & ~1) {
      case 452:  // CHAR
      case 448:  // VARCHAR
      case 456:  // LONG VARCHAR
      case 384:  // DATE
      case 388:  // TIME
      case 392: {  // TIMESTAMP
        std::string text(length, '\0');
        Drda().EbcdicToAnsi(handle, text.data(), reinterpret_cast<const char*>(p), static_cast<std::uint16_t>(length));
        out.push_back(text);
        break;
      }
      case 484: out.push_back(DecodePacked(p, c.precision, c.scale)); break;
      case 488: out.push_back(DecodeZoned(p, c.precision, c.scale)); break;
      case 496:
      case 500: out.push_back(BigEndianText(p, length)); break;
      case 480:
        if (length == 8) {
          std::uint64_t bits = 0;
          // Assembling the bits high byte first and then copying them works whatever the byte
          // order of the machine: 3F F0 and six zero bytes give 1.
          for (int i = 0; i < 8; ++i) bits = bits << 8 | p[i];
          double d;
          std::memcpy(&d, &bits, 8);
          out.push_back(ShortestDouble(d));
        } else if (length == 4) {
          std::uint32_t bits = 0;
          for (int i = 0; i < 4; ++i) bits = bits << 8 | p[i];
          float f;
          std::memcpy(&f, &bits, 4);
          out.push_back(ShortestFloat(f));
        } else {
          out.push_back("<float of " + std::to_string(length) + " bytes>");
        }
        break;
      default: out.push_back("<SQL type " + std::to_string(c.sqlType) + ">"); break;
    }
  }
  return out;
}

CDrdaHostTest::Result CDrdaHostTest::Query(std::int32_t handle, const std::string& sql) {
  Result r;
  std::int16_t section = 0, count = -1;
  std::uint16_t rc = Drda().PrepareSelect(handle, sql.c_str(), &section, &count);
  EXPECT_EQ(rc, 0) << sql << ": " << LastError();
  // Without a prepared section there is nothing to describe or close. A failed Select, by
  // contrast, still reaches the Close below.
  if (rc != 0) return r;
  r.columns = Describe(handle, section, count);
  rc = Drda().Select(handle, section);
  EXPECT_EQ(rc, 0) << sql << ": " << LastError();
  if (rc == 0) {
    char* row = nullptr;
    std::uint16_t* ends = nullptr;
    while ((rc = Drda().Fetch(handle, section, &row, &ends)) == 0) r.rows.push_back(DecodeRow(handle, r.columns, row, ends));
    // The loop stops at any nonzero result, so this check tells the normal end from an error
    // halfway; rows read before an error are kept.
    EXPECT_EQ(rc, drdalib::kEndOfData) << sql << ": " << LastError();
  }
  EXPECT_EQ(Drda().Close(handle, section, 1), 0) << LastError();
  return r;
}

// Counts everything logged so far, so a test of a single step compares the counts before and after
// it.
int CDrdaHostTest::CountCommands(const std::string& name) {
  int n = 0;
  for (const auto& c : Conversations())
    for (const auto& r : c.requests)
      if (r.name == name) ++n;
  return n;
}

void CDrdaHostTest::CreateFile(const std::string& name, std::vector<testhost::HostColumn> columns) {
  // Held until the return, so the file and its public authority are set under one lock.
  std::lock_guard lock(Host().Database().Mutex());
  testhost::HostFile f;
  f.library = "QIWS";
  f.name = name;
  f.owner = User().name;
  f.columns = std::move(columns);
  Host().Database().CreateFile(f);
  Host().Database().SetAuthority({testhost::ObjectType::File, "QIWS", name, testhost::kPublicUser,
                                  testhost::Authority::ReadOnly()});
}

}  // namespace drdahost
