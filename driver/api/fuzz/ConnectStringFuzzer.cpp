// Connection strings from the input, read by the parser and handed to SQLDriverConnect and
// SQLBrowseConnect with the lengths, completion and buffer sizes the input gives. The input
// buffer holds exactly the text (no NUL unless the length is SQL_NTS) and the output buffer
// exactly cbConnStrOutMax bytes, so any read or write past them is caught. The engine connects
// without a host; the configuration lives in a private directory.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/api/Connection.h"
#include "common/ConnectionString.h"
#include "driver/api/DriverApp.h"
#include "driver/api/Environment.h"
#include "driver/api/HandleRegistry.h"
#include "driver/api/fuzz/FuzzConfiguration.h"
#include "driver/api/TraceMasking.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StringTable.h"
#include "driver/engine/HostEngine.h"
#include "platform/AsciiText.h"

namespace {

// Connects without a host; a password "FAIL" fails the connect. The host's library list is
// made of the input's user id.
class CFuzzEngine : public CHostEngine {
 public:
  CFuzzEngine() : CHostEngine(TheApp().EngineServices()) {}
  void ConnectDataSource(CConnectionView& c) override {
    c.SetData({});
    c.SetData(CEngineDataPtr<CConnectionData>(*this, CreateConnectionData(c)));
    if (c.Password() == "FAIL") {
      c.PostError(strings::kStateS1000, 259, strings::kNoMessage);
      throw CODBCException(SQL_ERROR);
    }
    TakeIdentity(c);
  }
  void ListDatabases(CConnectionView& c, std::string_view prefix, std::string& list) override {
    if (c.Data()) list = std::string(prefix) + "{" + c.UserId() + "}";
  }
};

[[noreturn]] void Fault(const char*) { __builtin_trap(); }

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::uint16_t U16() {
    std::uint16_t v = 0;
    for (int i = 0; i < 2 && size > 0; ++i, ++data, --size) v = static_cast<std::uint16_t>(v << 8 | *data);
    return v;
  }
  std::string Rest() { return std::string(reinterpret_cast<const char*>(data), size); }
};

// The parser's promises: every value written reads back as it was, and a masked string keeps
// its length and hides every password character.
void CheckParser(const std::string& text) {
  std::vector<connstr::Attribute> attributes = connstr::Parse(text);
  for (const auto& a : attributes) {
    if (a.valueBegin > a.valueEnd || a.valueEnd > text.size()) Fault("value out of the text");
    std::string written;
    connstr::Append(written, "PWD", a.value);
    connstr::Append(written, "UID", "u");
    auto back = connstr::Parse(written);
    if (connstr::Find(back, "PWD", 65535) != a.value || connstr::Find(back, "UID", 10) != "u") Fault("round trip");
  }
  std::string masked = connstr::Masked(text, {"PWD"});
  if (masked.size() != text.size()) Fault("mask length");
  for (const auto& a : attributes)
    if (platform::EqualIgnoringCase(a.key, "PWD"))
      for (std::size_t i = a.valueBegin; i < a.valueEnd; ++i)
        if (masked[i] != '*') Fault("password shown");
}

SQLHENV g_henv = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzconfig::UsePrivateConfiguration("connstr");
  TheApp().SetEngine(std::make_unique<CFuzzEngine>());
  TheApp().GetRegistry()->AllocEnv(&g_henv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  std::uint16_t flags = in.U16();
  auto cbOutMax = static_cast<SQLSMALLINT>(in.U16() % 600);
  std::string text = in.Rest();
  if (text.size() > 4000) text.resize(4000);
  CheckParser(text);

  // The length as the application gives it: SQL_NTS, the exact length, or a shorter one.
  bool nts = flags & 1;
  if (nts) text = text.substr(0, std::strlen(text.c_str()));
  auto cbIn = static_cast<SQLSMALLINT>(nts ? SQL_NTS : static_cast<SQLSMALLINT>(text.size() >> ((flags >> 1) & 1)));
  std::unique_ptr<SQLCHAR[]> input(new SQLCHAR[text.size() + (nts ? 1 : 0)]);
  std::memcpy(input.get(), text.data(), text.size());
  if (nts) input[text.size()] = 0;
  std::unique_ptr<SQLCHAR[]> output(cbOutMax > 0 ? new SQLCHAR[static_cast<std::size_t>(cbOutMax)] : nullptr);
  if (output) std::memset(output.get(), 0x55, static_cast<std::size_t>(cbOutMax));
  SQLCHAR* out = (flags & 4) ? nullptr : output.get();
  SQLSMALLINT length = 0;
  SQLUSMALLINT completion = static_cast<SQLUSMALLINT>((flags >> 3) % 5);

  CEnvironment& environment = *static_cast<CEnvironment*>(g_henv);
  SQLHDBC hdbc = nullptr;
  environment.AllocConnect(&hdbc);
  auto* connection = static_cast<CConnection*>(hdbc);
  if (flags & 0x40) {
    SQLRETURN rc = SQLDriverConnect(hdbc, nullptr, input.get(), cbIn, out, cbOutMax, &length, completion);
    // A completed string is always terminated within its buffer.
    if (SQL_SUCCEEDED(rc) && out && cbOutMax > 0 && ::memchr(out, 0, static_cast<std::size_t>(cbOutMax)) == nullptr)
      Fault("output without its NUL");
  } else {
    // A browse of up to three requests: the same string, then its halves.
    for (int round = 0; round < 3 && !connection->IsConnected(); ++round) {
      SQLSMALLINT n = cbIn == SQL_NTS ? SQL_NTS : static_cast<SQLSMALLINT>(cbIn >> round);
      if (SQLBrowseConnect(hdbc, input.get(), n, out, cbOutMax, &length) != SQL_NEED_DATA) break;
    }
  }
  if (connection->IsConnected() || connection->IsBrowsePending()) SQLDisconnect(hdbc);
  environment.FreeConnect(hdbc);
  return 0;
}
