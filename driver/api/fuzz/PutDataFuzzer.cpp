// Data-at-execution sequences and parameter-set counts from the input, on the driver's exports:
// two parameters of the input's C types and column sizes, a count near the 16-bit boundaries,
// then SQLExecute, SQLParamData, SQLPutData (pieces of the input's lengths, SQL_NTS,
// SQL_NULL_DATA, negative lengths, null pointers) and SQLFreeStmt(SQL_CLOSE) in the input's
// order. Each piece lies in a buffer of exactly its length, so a read past it is caught; the
// engine's paths are recorded, and what they were handed is checked against what was accepted.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "driver/api/Connection.h"
#include "driver/api/DriverApp.h"
#include "driver/api/Environment.h"
#include "driver/api/HandleRegistry.h"
#include "driver/api/fuzz/FuzzConfiguration.h"
#include "driver/api/Statement.h"
#include "driver/base/Bindings.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/tests/RecordingEngine.h"

namespace {

// Connects without a host.
class CConnectingEngine : public CHostEngine {
 public:
  CConnectingEngine() : CHostEngine(TheApp().EngineServices()) {}
  void ConnectDataSource(CConnectionView& c) override {
    c.SetData({});
    c.SetData(CEngineDataPtr<CConnectionData>(*this, CreateConnectionData(c)));
    TakeIdentity(c);
  }
};
using CFuzzEngine = enginetest::CRecordingPaths<CConnectingEngine>;

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "put_data_fuzzer: %s\n", what);
  __builtin_trap();
}

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  bool Empty() const { return size == 0; }
  std::uint8_t U8() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  std::uint16_t U16() { return static_cast<std::uint16_t>(U8() << 8 | U8()); }
};

constexpr const char* kQuery = "SELECT CUSNUM FROM QIWS.QCUSTCDT WHERE LSTNAM = ? AND CITY = ?";
constexpr SQLSMALLINT kCTypes[] = {SQL_C_CHAR, SQL_C_BINARY, SQL_C_LONG, SQL_C_SHORT, SQL_C_DOUBLE, SQL_C_TIMESTAMP};
constexpr SQLULEN kCounts[] = {1, 2, 3, 0, 32767, 32768, 65535, 65536, 65537, 0x100000000ull, 0x100000001ull};

// A piece's length: small, near the limits and the 16-bit boundaries, or special.
SQLLEN PieceLength(Reader& in) {
  const std::uint8_t kind = in.U8();
  const std::uint16_t raw = in.U16();
  switch (kind % 8) {
    case 0: return raw % 64;
    case 1: return 29990 + raw % 20;
    case 2: return 65530 + raw % 12;
    case 3: return raw;
    case 4: return SQL_NTS;
    case 5: return SQL_NULL_DATA;
    case 6: return -static_cast<SQLLEN>(raw % 8);
    default: return static_cast<SQLLEN>(raw % 16) * 2000;
  }
}

SQLHENV g_henv = nullptr;
SQLHDBC g_hdbc = nullptr;
SQLHSTMT g_hstmt = nullptr;
CFuzzEngine* g_engine = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzconfig::UsePrivateConfiguration("putdata");
  auto engine = std::make_unique<CFuzzEngine>();
  g_engine = engine.get();
  TheApp().SetEngine(std::move(engine));
  auto text = [](const char* s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s)); };
  if (SQLAllocEnv(&g_henv) != SQL_SUCCESS || SQLAllocConnect(g_henv, &g_hdbc) != SQL_SUCCESS ||
      SQLConnect(g_hdbc, text("FUZZ"), SQL_NTS, text("U"), SQL_NTS, text("P"), SQL_NTS) != SQL_SUCCESS ||
      SQLAllocStmt(g_hdbc, &g_hstmt) != SQL_SUCCESS || SQLPrepare(g_hstmt, text(kQuery), SQL_NTS) != SQL_SUCCESS)
    Fault("set-up");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  CStatement& statement = *static_cast<CStatement*>(g_hstmt);
  SQLFreeStmt(g_hstmt, SQL_CLOSE);

  // The two parameters: C type, column size, data at execution or a value of the application's.
  struct Parameter {
    SQLSMALLINT cType;
    SQLULEN columnSize;
    SQLLEN indicator;
    alignas(8) char buffer[32];
  } parameters[2];
  for (SQLUSMALLINT i = 0; i < 2; ++i) {
    Parameter& p = parameters[i];
    const std::uint8_t flags = in.U8();
    p.cType = kCTypes[(flags & 0x0F) % std::size(kCTypes)];
    p.columnSize = (flags & 0x10) ? in.U16() : 0;
    p.indicator = (flags & 0x20) ? SQL_NULL_DATA : SQL_DATA_AT_EXEC;
    std::memset(p.buffer, '7', sizeof p.buffer);
    p.buffer[sizeof p.buffer - 1] = '\0';
    const SQLSMALLINT sqlType = p.cType == SQL_C_CHAR        ? SQL_VARCHAR
                                : p.cType == SQL_C_BINARY    ? SQL_VARBINARY
                                : p.cType == SQL_C_TIMESTAMP ? SQL_TIMESTAMP
                                                             : SQL_DOUBLE;
    if (SQLBindParameter(g_hstmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, p.cType, sqlType, p.columnSize, 0,
                         p.buffer, sizeof p.buffer, &p.indicator) != SQL_SUCCESS)
      Fault("bind");
  }

  // The parameter-set count: accepted exactly when it is a positive signed 16-bit number.
  SQLULEN irow = 0xDEAD;
  const std::uint8_t countChoice = in.U8();
  const SQLULEN count = kCounts[countChoice % std::size(kCounts)];
  // A refused count keeps the one before, with its index pointer: this input's own.
  if (SQLParamOptions(g_hstmt, 1, &irow) != SQL_SUCCESS) Fault("one set");
  const SQLRETURN optionRc = SQLParamOptions(g_hstmt, count, &irow);
  if ((optionRc == SQL_SUCCESS) != (count >= 1 && count <= CStatement::kMaxParamSets)) Fault("count rule");
  if (optionRc == SQL_SUCCESS && statement.ParamSetCount() != count) Fault("count kept");
  // The largest count is accepted above; the executions run a few sets (each set is a whole
  // execution, and thousands of them make one input take seconds).
  if (count > 4 && SQLParamOptions(g_hstmt, 4, &irow) != SQL_SUCCESS) Fault("four sets");
  const SQLULEN sets = statement.ParamSetCount();

  g_engine->Forget();
  for (int step = 0; step < 64 && !in.Empty(); ++step) {
    const int opensBefore = g_engine->Count("OpenCursorDrda");
    const std::uint8_t op = in.U8();
    SQLRETURN rc = SQL_ERROR;
    switch (op % 5) {
      case 0:
      case 1: {
        const SQLLEN length = PieceLength(in);
        const bool nullPointer = (op & 0x80) != 0;
        const CParamBinding* current =
            statement.CurrentDataAtExecParameter() >= 0
                ? statement.ParamBinding(static_cast<SQLUSMALLINT>(statement.CurrentDataAtExecParameter() + 1))
                : nullptr;
        // Exactly the piece's bytes; SQL_NTS pieces end with their NUL. A value of a fixed-size C
        // type is whole whatever its length says, as ODBC has the driver read it.
        std::size_t bytes = length == SQL_NTS ? 1 + in.U8() % 40
                            : length > 0      ? static_cast<std::size_t>(length)
                                              : 0;
        if (current)
          bytes = std::max(bytes, static_cast<std::size_t>(CParamBinding::FixedSize(current->BoundValues().cType)));
        auto piece = std::make_unique<char[]>(bytes);
        std::memset(piece.get(), 'p', bytes);
        if (length == SQL_NTS) piece[bytes - 1] = '\0';
        const SQLLEN before = current ? current->DataAtExecLength() : 0;
        rc = SQLPutData(g_hstmt, nullPointer ? nullptr : piece.get(), length);
        if (current) {
          const SQLLEN after = current->DataAtExecLength();
          if (rc != SQL_SUCCESS && after != before) Fault("a refused piece changed the total");
          // A fixed-size value is its type's size; text and binary stop at the column size.
          const SQLLEN fixed = CParamBinding::FixedSize(current->BoundValues().cType);
          const SQLULEN size = current->BoundValues().columnSize;
          const SQLLEN limit = fixed != 0 ? fixed : size != 0 && size < 30000 ? static_cast<SQLLEN>(size) : 30000;
          if (after != SQL_NULL_DATA && (after < 0 || after > limit)) Fault("total past its limit");
        }
        // The piece is freed here: the driver must have copied what it keeps of it.
        break;
      }
      case 2: {
        SQLPOINTER token = nullptr;
        rc = SQLParamData(g_hstmt, (op & 0x80) ? nullptr : &token);
        if (rc == SQL_NEED_DATA && token != parameters[0].buffer && token != parameters[1].buffer)
          Fault("a token that is not the application's");
        break;
      }
      case 3: rc = SQLExecute(g_hstmt); break;
      default: rc = SQLFreeStmt(g_hstmt, SQL_CLOSE); break;
    }
    // The application's indicators are never written.
    for (const Parameter& p : parameters)
      if (p.indicator != SQL_DATA_AT_EXEC && p.indicator != SQL_NULL_DATA) Fault("indicator written");
    // An execution that succeeds ran every set, each with its index.
    const int opens = g_engine->Count("OpenCursorDrda") - opensBefore;
    if (SQL_SUCCEEDED(rc) && (op % 5 == 2 || op % 5 == 3) && opens != 0) {
      if (static_cast<SQLULEN>(opens) != sets) Fault("sets run");
      if (irow != sets - 1) Fault("set index");
    }
    if (opens != 0 && !SQL_SUCCEEDED(rc)) Fault("failed after running");
  }
  // What the paths were handed fits what was accepted.
  for (const auto& call : g_engine->calls)
    if (call.values.size() > 2 * 30000 + 1) Fault("values past the limit");
  // The bindings and the set index point into this frame: nothing may read them after it.
  SQLFreeStmt(g_hstmt, SQL_CLOSE);
  SQLFreeStmt(g_hstmt, SQL_RESET_PARAMS);
  SQLParamOptions(g_hstmt, 1, nullptr);
  g_engine->Forget();
  return 0;
}
