// The trace library stand-in. In its real mode the predicates follow the switches that the
// settings program publishes in the exchange areas and the traces go to the trace file named
// there; in recording mode (tests) every call is logged in memory and the predicates answer
// as the test set them. The handle-tree notices are kept in both modes.
#include <fcntl.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "common/ConnectionString.h"
#include "common/ExchangeAreas.h"
#include "common/Names.h"
#include "common/TraceLibrary.h"
#include "platform/Directories.h"
#include "platform/SharedMapping.h"

namespace {

// The most characters of one text argument that reach a trace line.
constexpr std::size_t kMaxTracedText = 1024;

// The one state of the process, shared by all the functions below. Its methods take no lock
// themselves: the caller holds mutex from the call until it has finished with any pointer that it
// got back.
class CTraceState {
 public:
  static CTraceState& Get() {
    static CTraceState state;
    return state;
  }

  std::mutex mutex;

  // Recording mode.
  bool recording = false;
  // What the three predicates answer while recording, in place of the exchange areas.
  int recordedTraceOn = 0, recordedGlobalOn = 0, recordedActive = 0;
  std::string log;

  // The handle tree as the notices describe it.
  std::unordered_map<void*, void*> connectionOfStatement;
  std::unordered_map<void*, void*> environmentOfConnection;
  // Joins a connection to its switches: IsTraceOn looks the name up among the published records.
  std::unordered_map<void*, std::string> dataSourceOfConnection;

  // Real mode: the exchange areas and the trace file of the call being traced.
  std::string targetFile;
  // Stays open from one line to the next. outName holds the name that it was opened for, which may
  // differ from a newer targetFile.
  std::FILE* out = nullptr;
  std::string outName;

  // The result points into the mapping, which a later MapAreas may drop, so it is not to be kept
  // beyond the lock. It is null while no area is mapped.
  const exchange::GlobalTraceArea* GlobalArea() {
    MapAreas();
    return global_ ? reinterpret_cast<const exchange::GlobalTraceArea*>(global_->View().data()) : nullptr;
  }
  // Searches the records in order up to the first empty name, which ends the used part. Names are
  // compared byte by byte, case included, and an empty dsn finds nothing.
  const exchange::DataSourceTraceRecord* FindRecord(const std::string& dsn) {
    MapAreas();
    if (!flags_ || dsn.empty()) return nullptr;
    auto* records = reinterpret_cast<const exchange::DataSourceTraceRecord*>(flags_->View().data());
    for (std::size_t i = 0; i < exchange::kFlagsAreaRecords; ++i) {
      const auto& r = records[i];
      // A name may fill its field without a terminator, so its length is bounded by the field.
      std::size_t n = strnlen(r.name, sizeof r.name);
      if (n == 0) break;
      // Comparing the lengths first keeps ABC from matching a record named ABCD.
      if (dsn.size() == n && std::memcmp(r.name, dsn.data(), n) == 0) return &r;
    }
    return nullptr;
  }

  // While recording, lines go to the log in memory. Otherwise they go to the file that a predicate
  // last chose, and a line without a target is dropped.
  void Write(const std::string& line) {
    if (recording) {
      log += line;
      log += '\n';
      return;
    }
    if (targetFile.empty()) return;
    // A file is reopened when the target changes. After a failed open, out is still null, so the
    // next line tries again.
    if (out == nullptr || outName != targetFile) {
      if (out) std::fclose(out);
      out = nullptr;
      // An exception while the path is resolved leaves out null; the line is lost, but the call
      // being traced goes on.
      try {
        out = OpenTraceFile(platform::ResolveWindowsPath(targetFile));
      } catch (const std::exception&) {
      }
      outName = targetFile;
    }
    if (out) {
      std::fprintf(out, "%s\n", line.c_str());
      // Flushed line by line, so the lines up to the last call are in the file even if the process
      // then crashes.
      std::fflush(out);
    }
  }

  // Forgets the name as well, so that the next line opens its target anew; since files are opened
  // for appending, earlier lines stay.
  void CloseFile() {
    if (out) std::fclose(out);
    out = nullptr;
    outName.clear();
  }

 private:
  // The trace file holds the calls' arguments: it is the user's alone (mode 0600, also when it
  // existed before), appended to, never reached through a link, and nothing but a regular file
  // of the user's is written (a FIFO in its place would block every call).
  static std::FILE* OpenTraceFile(const std::filesystem::path& path) {
    // With O_NONBLOCK, opening a FIFO that has no reader fails at once. One that has a reader does
    // open and is refused by the type check.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat st {};
    // The checks are made on the descriptor, so they hold for the very file that is written.
    // fchmod is needed because the mode given to open applies just to a file that it creates.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || ::fchmod(fd, 0600) != 0) {
      ::close(fd);
      return nullptr;
    }
    // On success the stream owns the descriptor and fclose closes it; after a failure it has to be
    // closed here.
    std::FILE* f = ::fdopen(fd, "a");
    if (!f) ::close(fd);
    return f;
  }

  // The areas are looked for, and a mapped one checked, at most once a second. An area whose
  // name was removed belonged to a settings program that is gone: its switches count no more.
  // Every traced function of the driver asks, so the clock read is the coarse one (a tick
  // suffices for a once-a-second check).
  void MapAreas() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    const auto now = std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    // nextTry_ starts at zero, so the first call looks at once. After a look at 100.3 s the next
    // comes at 101.3 s or later, and until then the mappings are used as they are, missing ones
    // included.
    if (now < nextTry_) return;
    nextTry_ = now + std::chrono::seconds(1);
    // Removed areas are dropped before the opens below, so an area newly made under the same name
    // is picked up in the same pass.
    if (flags_ && flags_->Removed()) flags_.reset();
    if (global_ && global_->Removed()) global_.reset();
    if (!flags_) flags_ = platform::CSharedMapping::OpenReadOnly(names::kFlagsArea, exchange::kFlagsAreaSize);
    if (!global_) global_ = platform::CSharedMapping::OpenReadOnly(names::kGlobalArea, exchange::kGlobalAreaSize);
  }

  std::unique_ptr<platform::CSharedMapping> flags_, global_;
  std::chrono::nanoseconds nextTry_{};
};

// Argument formatting.
std::string Ptr(const void* p) {
  if (!p) return "NULL";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", p);
  return buf;
}
std::string Num(long long v) { return std::to_string(v); }
// Formats a text argument in quotes, or NULL without quotes, which keeps a missing text apart from
// an empty one.
std::string Text(const SQLCHAR* s, long long length) {
  if (!s) return "NULL";
  const char* c = reinterpret_cast<const char*>(s);
  // SQL_NTS means NUL-terminated, and the search for the end stops at the cap. Any other negative
  // length counts as 0 and gives "". A length of 5000 is cut to 1024 below.
  std::size_t n = length == SQL_NTS ? strnlen(c, kMaxTracedText) : static_cast<std::size_t>(length < 0 ? 0 : length);
  if (n > kMaxTracedText) n = kMaxTracedText;
  return "\"" + std::string(c, n) + "\"";
}
std::string Text(const char* s) { return Text(reinterpret_cast<const SQLCHAR*>(s), SQL_NTS); }
// For values that a call returns through a pointer. ODBC lets an application pass null for many of
// them, which is traced as NULL.
template <class T>
std::string Deref(const T* p) {
  return p ? Num(static_cast<long long>(*p)) : std::string("NULL");
}

// Masks the value of every PWD keyword of a connection string written to a trace file: a
// traced text is a quoted string, read with the driver's connection-string syntax, so a
// braced value (PWD={a;b}) is masked whole.
std::string MaskConnectionString(const std::string& traced) {
  // Numbers, addresses and NULL are not quoted and pass unchanged. The size is tested because a
  // lone quote would be both front and back.
  if (traced.size() < 2 || traced.front() != '"' || traced.back() != '"') return traced;
  std::string_view text(traced.data() + 1, traced.size() - 2);
  return '"' + connstr::Masked(text, {"PWD"}) + '"';
}

// The one way into the trace: it builds a line such as FreeStmtTrace(0x5581, 1) from arguments
// that are already formatted, and answers 1 whether or not the line was written.
int Emit(const char* name, std::initializer_list<std::string> args) {
  auto& st = CTraceState::Get();
  // The mutex is not recursive, so a caller must have released it before coming here; the notices
  // below end their locked block first for that reason.
  std::lock_guard lock(st.mutex);
  std::string line = name;
  line += '(';
  bool first = true;
  for (const auto& a : args) {
    if (!first) line += ", ";
    // Emit cannot tell which argument is a connection string, so it passes each one through the
    // masking. A recording keeps the text as it came.
    line += st.recording ? a : MaskConnectionString(a);
    first = false;
  }
  line += ')';
  st.Write(line);
  return 1;
}

// Names the function for an ODBC function number as sqlext.h defines it; a number not listed gives
// SQLUnknown.
const char* FunctionName(int id) {
  switch (id) {
    case SQL_API_SQLALLOCCONNECT: return "SQLAllocConnect";
    case SQL_API_SQLALLOCENV: return "SQLAllocEnv";
    case SQL_API_SQLALLOCSTMT: return "SQLAllocStmt";
    case SQL_API_SQLBINDCOL: return "SQLBindCol";
    case SQL_API_SQLCANCEL: return "SQLCancel";
    case SQL_API_SQLCOLATTRIBUTES: return "SQLColAttributes";
    case SQL_API_SQLCONNECT: return "SQLConnect";
    case SQL_API_SQLDESCRIBECOL: return "SQLDescribeCol";
    case SQL_API_SQLDISCONNECT: return "SQLDisconnect";
    case SQL_API_SQLERROR: return "SQLError";
    case SQL_API_SQLEXECDIRECT: return "SQLExecDirect";
    case SQL_API_SQLEXECUTE: return "SQLExecute";
    case SQL_API_SQLFETCH: return "SQLFetch";
    case SQL_API_SQLFREECONNECT: return "SQLFreeConnect";
    case SQL_API_SQLFREEENV: return "SQLFreeEnv";
    case SQL_API_SQLFREESTMT: return "SQLFreeStmt";
    case SQL_API_SQLGETCURSORNAME: return "SQLGetCursorName";
    case SQL_API_SQLNUMRESULTCOLS: return "SQLNumResultCols";
    case SQL_API_SQLPREPARE: return "SQLPrepare";
    case SQL_API_SQLROWCOUNT: return "SQLRowCount";
    case SQL_API_SQLSETCURSORNAME: return "SQLSetCursorName";
    case SQL_API_SQLTRANSACT: return "SQLTransact";
    case SQL_API_SQLCOLUMNS: return "SQLColumns";
    case SQL_API_SQLDRIVERCONNECT: return "SQLDriverConnect";
    case SQL_API_SQLGETCONNECTOPTION: return "SQLGetConnectOption";
    case SQL_API_SQLGETDATA: return "SQLGetData";
    case SQL_API_SQLGETFUNCTIONS: return "SQLGetFunctions";
    case SQL_API_SQLGETINFO: return "SQLGetInfo";
    case SQL_API_SQLGETSTMTOPTION: return "SQLGetStmtOption";
    case SQL_API_SQLGETTYPEINFO: return "SQLGetTypeInfo";
    case SQL_API_SQLPARAMDATA: return "SQLParamData";
    case SQL_API_SQLPUTDATA: return "SQLPutData";
    case SQL_API_SQLSETCONNECTOPTION: return "SQLSetConnectOption";
    case SQL_API_SQLSETSTMTOPTION: return "SQLSetStmtOption";
    case SQL_API_SQLSPECIALCOLUMNS: return "SQLSpecialColumns";
    case SQL_API_SQLSTATISTICS: return "SQLStatistics";
    case SQL_API_SQLTABLES: return "SQLTables";
    case SQL_API_SQLBROWSECONNECT: return "SQLBrowseConnect";
    case SQL_API_SQLCOLUMNPRIVILEGES: return "SQLColumnPrivileges";
    case SQL_API_SQLDESCRIBEPARAM: return "SQLDescribeParam";
    case SQL_API_SQLEXTENDEDFETCH: return "SQLExtendedFetch";
    case SQL_API_SQLFOREIGNKEYS: return "SQLForeignKeys";
    case SQL_API_SQLMORERESULTS: return "SQLMoreResults";
    case SQL_API_SQLNATIVESQL: return "SQLNativeSql";
    case SQL_API_SQLNUMPARAMS: return "SQLNumParams";
    case SQL_API_SQLPARAMOPTIONS: return "SQLParamOptions";
    case SQL_API_SQLPRIMARYKEYS: return "SQLPrimaryKeys";
    case SQL_API_SQLPROCEDURECOLUMNS: return "SQLProcedureColumns";
    case SQL_API_SQLPROCEDURES: return "SQLProcedures";
    case SQL_API_SQLSETPOS: return "SQLSetPos";
    case SQL_API_SQLSETSCROLLOPTIONS: return "SQLSetScrollOptions";
    case SQL_API_SQLTABLEPRIVILEGES: return "SQLTablePrivileges";
    case SQL_API_SQLBINDPARAMETER: return "SQLBindParameter";
  }
  return "SQLUnknown";
}

// An unknown or null connection gives an empty name, for which FindRecord finds no record, so it
// is not traced.
std::string DataSourceOf(CTraceState& st, void* hdbc) {
  auto it = st.dataSourceOfConnection.find(hdbc);
  return it == st.dataSourceOfConnection.end() ? std::string() : it->second;
}

}  // namespace

// Predicates.

int IsTraceOn(int functionId, void* handle, int handleKind) {
  // The switches are tested from the widest to the narrowest: tracing as a whole, the record of
  // the data source, then all functions or this one. The first that is off ends the test with 0.
  auto& st = CTraceState::Get();
  std::lock_guard lock(st.mutex);
  if (st.recording) return st.recordedTraceOn;
  const auto* global = st.GlobalArea();
  if (!global || !(global->flags & exchange::kGlobalTracingOn)) return 0;
  void* hdbc = handle;
  // A statement is first led back to its connection; any other handle is taken to be the
  // connection itself. A statement without a notice has no connection and is not traced.
  if (handleKind == kTraceHandleStatement) {
    auto it = st.connectionOfStatement.find(handle);
    hdbc = it == st.connectionOfStatement.end() ? nullptr : it->second;
  }
  const auto* record = st.FindRecord(DataSourceOf(st, hdbc));
  if (!record || !(record->traceStatus & exchange::kTraceStatusOn)) return 0;
  bool traced = (record->traceStatus & exchange::kTraceStatusAll) ||
                exchange::IsFunctionTraced(*record, static_cast<unsigned>(functionId));
  // The answer also chooses the file for the argument traces that follow. An answer of 0 leaves
  // the earlier choice in place until ResetTraceFlags clears it.
  if (traced) st.targetFile.assign(record->traceFile, strnlen(record->traceFile, sizeof record->traceFile));
  return traced ? 1 : 0;
}

// The function number is ignored: this trace does not choose by function or data source.
int IsGlobalTraceOn(int) {
  auto& st = CTraceState::Get();
  std::lock_guard lock(st.mutex);
  if (st.recording) return st.recordedGlobalOn;
  const auto* global = st.GlobalArea();
  constexpr std::uint8_t kOn = exchange::kGlobalTracingOn | exchange::kGlobalSelected;
  // Both bits have to be set, hence the comparison with the whole mask and not with 0.
  if (!global || (global->flags & kOn) != kOn) return 0;
  st.targetFile.assign(global->traceFile, strnlen(global->traceFile, sizeof global->traceFile));
  // Without a file name there is nowhere to write, so the trace counts as off.
  return st.targetFile.empty() ? 0 : 1;
}

// Outside recording this tells whether a trace file is open, not whether the switches are on: it
// becomes 1 with the first line written and goes back to 0 with EndTrace.
int IsTraceActive(void) {
  auto& st = CTraceState::Get();
  std::lock_guard lock(st.mutex);
  if (st.recording) return st.recordedActive;
  return st.out != nullptr ? 1 : 0;
}

// Common traces.

int APINameTrace(int id) { return Emit("APINameTrace", {Num(id), FunctionName(id)}); }
int HENVTrace(SQLHENV h) { return Emit("HENVTrace", {Ptr(h)}); }
int HDBCTrace(SQLHDBC h) { return Emit("HDBCTrace", {Ptr(h)}); }
int HSTMTTrace(SQLHSTMT h) { return Emit("HSTMTTrace", {Ptr(h)}); }
int FunctionReturn(int rc) { return Emit("FunctionReturn", {Num(rc)}); }

// Notices.

int DoMapHdbc2Henv(SQLHDBC hdbc, SQLHENV henv) {
  // The pattern of all the notices: the state changes in both modes under the lock, the lock is
  // released, and the call is logged when recording. A second notice for the same handle replaces
  // the first.
  auto& st = CTraceState::Get();
  {
    std::lock_guard lock(st.mutex);
    st.environmentOfConnection[hdbc] = henv;
  }
  return st.recording ? Emit("DoMapHdbc2Henv", {Ptr(hdbc), Ptr(henv)}) : 1;
}
// The data source goes with the connection. A handle value may be used again, and a new connection
// must not inherit the switches of the old one.
int UndoMapHdbc2Henv(SQLHDBC hdbc) {
  auto& st = CTraceState::Get();
  {
    std::lock_guard lock(st.mutex);
    st.environmentOfConnection.erase(hdbc);
    st.dataSourceOfConnection.erase(hdbc);
  }
  return st.recording ? Emit("UndoMapHdbc2Henv", {Ptr(hdbc)}) : 1;
}
int DoMapHdbc2DSN(SQLHDBC hdbc, const char* dsn) {
  auto& st = CTraceState::Get();
  {
    std::lock_guard lock(st.mutex);
    // A null name is stored as an empty one, which FindRecord does not match.
    st.dataSourceOfConnection[hdbc] = dsn ? dsn : "";
  }
  return st.recording ? Emit("DoMapHdbc2DSN", {Ptr(hdbc), Text(dsn)}) : 1;
}
// Drops just the name; the connection keeps its environment and its statements.
int UndoMapHdbc2DSN(SQLHDBC hdbc) {
  auto& st = CTraceState::Get();
  {
    std::lock_guard lock(st.mutex);
    st.dataSourceOfConnection.erase(hdbc);
  }
  return st.recording ? Emit("UndoMapHdbc2DSN", {Ptr(hdbc)}) : 1;
}
// IsTraceOn depends on this entry: from it a statement handle leads to the connection, and from
// there to the data source.
int DoMapHstmt2Hdbc(SQLHSTMT hstmt, SQLHDBC hdbc) {
  auto& st = CTraceState::Get();
  {
    std::lock_guard lock(st.mutex);
    st.connectionOfStatement[hstmt] = hdbc;
  }
  return st.recording ? Emit("DoMapHstmt2Hdbc", {Ptr(hstmt), Ptr(hdbc)}) : 1;
}
// Has to follow the end of a statement, or a new one at the same address would be taken for part
// of the old connection.
int UndoMapHstmt2Hdbc(SQLHSTMT hstmt) {
  auto& st = CTraceState::Get();
  {
    std::lock_guard lock(st.mutex);
    st.connectionOfStatement.erase(hstmt);
  }
  return st.recording ? Emit("UndoMapHstmt2Hdbc", {Ptr(hstmt)}) : 1;
}
// Forgets the target but leaves the file open. Lines are then dropped until a predicate names a
// file again, and when it is the same one it need not be reopened.
int ResetTraceFlags(void) {
  auto& st = CTraceState::Get();
  {
    std::lock_guard lock(st.mutex);
    st.targetFile.clear();
  }
  return st.recording ? Emit("ResetTraceFlags", {}) : 1;
}
// Closes the file but keeps the target, so a line that comes after this opens it again and
// appends.
int EndTrace(void) {
  auto& st = CTraceState::Get();
  {
    std::lock_guard lock(st.mutex);
    st.CloseFile();
  }
  return st.recording ? Emit("EndTrace", {}) : 1;
}

// Argument traces.

int BindColTrace(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                 SQLLEN* pcbValue) {
  // Binding just registers the buffers, which a later fetch fills, so their addresses are traced
  // and not their contents.
  return Emit("BindColTrace", {Ptr(hstmt), Num(icol), Num(fCType), Ptr(rgbValue), Num(cbValueMax), Ptr(pcbValue)});
}
int BindParamTrace(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType, SQLSMALLINT fCType,
                   SQLSMALLINT fSqlType, SQLULEN cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue,
                   SQLLEN cbValueMax, SQLLEN* pcbValue) {
  // Parameter buffers are read when the statement is executed, so here too the addresses are what
  // can be traced.
  return Emit("BindParamTrace", {Ptr(hstmt), Num(ipar), Num(fParamType), Num(fCType), Num(fSqlType),
                                 Num(static_cast<long long>(cbColDef)), Num(ibScale), Ptr(rgbValue),
                                 Num(cbValueMax), Ptr(pcbValue)});
}
int ColAttributesInTrace(SQLUSMALLINT icol, SQLUSMALLINT fDescType, SQLSMALLINT cbDescMax) {
  return Emit("ColAttributesInTrace", {Num(icol), Num(fDescType), Num(cbDescMax)});
}
int ColAttributesOutTrace(SQLUSMALLINT fDescType, SQLPOINTER rgbDesc, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc) {
  // What rgbDesc holds depends on fDescType: a text, or nothing when the value is a number in
  // pfDesc. It is traced as an address.
  return Emit("ColAttributesOutTrace", {Num(fDescType), Ptr(rgbDesc), Deref(pcbDesc), Deref(pfDesc)});
}
int ConnectTrace(SQLHDBC hdbc, const SQLCHAR* szDSN, SQLSMALLINT cbDSN, const SQLCHAR* szUID, SQLSMALLINT cbUID,
                 const SQLCHAR* szAuthStr, SQLSMALLINT cbAuthStr) {
  return Emit("ConnectTrace", {Ptr(hdbc), Text(szDSN, cbDSN), Num(cbDSN), Text(szUID, cbUID), Num(cbUID),
                               Text(szAuthStr, cbAuthStr), Num(cbAuthStr)});
}
int DescribeColInTrace(SQLUSMALLINT icol, SQLSMALLINT cbColNameMax) {
  return Emit("DescribeColInTrace", {Num(icol), Num(cbColNameMax)});
}
int DescribeColOutTrace(SQLSMALLINT* pcbColName, SQLCHAR* szColName, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef,
                        SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  // Meant for after the call, when the values behind the pointers are set. The column name is read
  // up to its NUL, so it has to be terminated by then.
  return Emit("DescribeColOutTrace", {Deref(pcbColName), Text(szColName, SQL_NTS), Deref(pfSqlType),
                                      Deref(pcbColDef), Deref(pibScale), Deref(pfNullable)});
}
int ErrorInExtTrace(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLSMALLINT cbErrorMsgMax) {
  return Emit("ErrorInExtTrace", {Ptr(henv), Ptr(hdbc), Ptr(hstmt), Num(cbErrorMsgMax)});
}
int ErrorOutExtTrace(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR* szSqlState, SQLINTEGER* pfNativeError,
                     SQLCHAR* szErrorMsg, SQLSMALLINT* pcbErrorMsg, int messageLength, int returnCode) {
  return Emit("ErrorOutExtTrace", {Ptr(henv), Ptr(hdbc), Ptr(hstmt), Text(szSqlState, SQL_NTS),
                                   Deref(pfNativeError), Text(szErrorMsg, SQL_NTS), Deref(pcbErrorMsg),
                                   Num(messageLength), Num(returnCode)});
}
int ErrorRetcodeExtTrace(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, int returnCode) {
  return Emit("ErrorRetcodeExtTrace", {Ptr(henv), Ptr(hdbc), Ptr(hstmt), Num(returnCode)});
}
int PrepareTrace(const SQLCHAR* szSqlStr, SQLINTEGER cbSqlStr) {
  // The length is traced as it was passed, beside the text: it shows SQL_NTS as -3, and the full
  // length of a statement that was cut at the cap.
  return Emit("PrepareTrace", {Text(szSqlStr, cbSqlStr), Num(cbSqlStr)});
}
int FreeStmtTrace(SQLHSTMT hstmt, SQLUSMALLINT fOption) { return Emit("FreeStmtTrace", {Ptr(hstmt), Num(fOption)}); }
int GetCursorInTrace(SQLHSTMT hstmt, SQLSMALLINT cbCursorMax) {
  return Emit("GetCursorInTrace", {Ptr(hstmt), Num(cbCursorMax)});
}
int GetCursorOutTrace(SQLCHAR* szCursor, SQLSMALLINT* pcbCursor) {
  return Emit("GetCursorOutTrace", {Text(szCursor, SQL_NTS), Deref(pcbCursor)});
}
int NumResultColsTrace(SQLSMALLINT* pccol) { return Emit("NumResultColsTrace", {Deref(pccol)}); }
int RowCountTrace(SQLLEN* pcrow) { return Emit("RowCountTrace", {Deref(pcrow)}); }
int SetCursorTrace(SQLHSTMT hstmt, const SQLCHAR* szCursor, SQLSMALLINT cbCursor) {
  return Emit("SetCursorTrace", {Ptr(hstmt), Text(szCursor, cbCursor), Num(cbCursor)});
}
int TransactTrace(SQLUSMALLINT fType) { return Emit("TransactTrace", {Num(fType)}); }
int Catalog1Trace(const SQLCHAR* q, SQLSMALLINT cq, const SQLCHAR* o, SQLSMALLINT co, const SQLCHAR* n,
                  SQLSMALLINT cn) {
  return Emit("Catalog1Trace", {Text(q, cq), Num(cq), Text(o, co), Num(co), Text(n, cn), Num(cn)});
}
int Catalog2Trace(const SQLCHAR* q, SQLSMALLINT cq, const SQLCHAR* o, SQLSMALLINT co, const SQLCHAR* n,
                  SQLSMALLINT cn) {
  return Emit("Catalog2Trace", {Text(q, cq), Num(cq), Text(o, co), Num(co), Text(n, cn), Num(cn)});
}
int Col_Cat(const SQLCHAR* s, SQLSMALLINT c) { return Emit("Col_Cat", {Text(s, c), Num(c)}); }
int ProcedureColumns_Cat(const SQLCHAR* s, SQLSMALLINT c) {
  return Emit("ProcedureColumns_Cat", {Text(s, c), Num(c)});
}
int Tables_Cat(const SQLCHAR* s, SQLSMALLINT c) { return Emit("Tables_Cat", {Text(s, c), Num(c)}); }
int Statistics_Cat(SQLUSMALLINT fUnique, SQLUSMALLINT fAccuracy) {
  return Emit("Statistics_Cat", {Num(fUnique), Num(fAccuracy)});
}
int SpecialColumns1_Cat(SQLUSMALLINT fColType) { return Emit("SpecialColumns1_Cat", {Num(fColType)}); }
int SpecialColumns2_Cat(SQLUSMALLINT fScope, SQLUSMALLINT fNullable) {
  return Emit("SpecialColumns2_Cat", {Num(fScope), Num(fNullable)});
}
int ForeignKeysTrace(const SQLCHAR* pq, SQLSMALLINT cpq, const SQLCHAR* po, SQLSMALLINT cpo, const SQLCHAR* pn,
                     SQLSMALLINT cpn, const SQLCHAR* fq, SQLSMALLINT cfq, const SQLCHAR* fo, SQLSMALLINT cfo,
                     const SQLCHAR* fn, SQLSMALLINT cfn) {
  // Each text is followed by the length that came with it, so NULL with 0 and "" with 0 can be
  // told apart in the line.
  return Emit("ForeignKeysTrace", {Text(pq, cpq), Num(cpq), Text(po, cpo), Num(cpo), Text(pn, cpn), Num(cpn),
                                   Text(fq, cfq), Num(cfq), Text(fo, cfo), Num(cfo), Text(fn, cfn), Num(cfn)});
}
int DriverConnectInTrace(SQLHDBC hdbc, SQLHWND hwnd, const SQLCHAR* in, SQLSMALLINT cbIn, SQLSMALLINT cbOutMax,
                         SQLUSMALLINT completion) {
  // The string passed in may carry PWD; in a trace file Emit masks its value.
  return Emit("DriverConnectInTrace", {Ptr(hdbc), Ptr(hwnd), Text(in, cbIn), Num(cbIn), Num(cbOutMax),
                                       Num(completion)});
}
int DriverConnectOutTrace(const SQLCHAR* out, SQLSMALLINT* pcbOut) {
  // The completed string may repeat the password, and it goes through the same masking.
  return Emit("DriverConnectOutTrace", {Text(out, SQL_NTS), Deref(pcbOut)});
}
int BrowseConnectInTrace(SQLHDBC hdbc, const SQLCHAR* in, SQLSMALLINT cbIn, SQLSMALLINT cbOutMax) {
  return Emit("BrowseConnectInTrace", {Ptr(hdbc), Text(in, cbIn), Num(cbIn), Num(cbOutMax)});
}
int ConnectOptionTrace(SQLUSMALLINT fOption, SQLULEN vParam) {
  // For some options ODBC passes the address of a string in vParam; it is traced as a number and
  // not followed. A value above the signed 64-bit range shows as negative.
  return Emit("ConnectOptionTrace", {Num(fOption), Num(static_cast<long long>(vParam))});
}
int GetConnectOptionTrace(SQLUSMALLINT fOption) { return Emit("GetConnectOptionTrace", {Num(fOption)}); }
int StmtOptionTrace(SQLUSMALLINT fOption, SQLULEN vParam) {
  return Emit("StmtOptionTrace", {Num(fOption), Num(static_cast<long long>(vParam))});
}
int GetStmtOptionTrace(SQLUSMALLINT fOption) { return Emit("GetStmtOptionTrace", {Num(fOption)}); }
int GetDataInTrace(SQLUSMALLINT icol, SQLSMALLINT fCType, SQLLEN cbValueMax) {
  return Emit("GetDataInTrace", {Num(icol), Num(fCType), Num(cbValueMax)});
}
int GetDataOutTrace(SQLSMALLINT fSqlType, SQLSMALLINT fCType, SQLPOINTER rgbValue, SQLLEN* pcbValue) {
  // The data are traced by address because their type depends on fCType. The length is read: -1
  // there is SQL_NULL_DATA.
  return Emit("GetDataOutTrace", {Num(fSqlType), Num(fCType), Ptr(rgbValue), Deref(pcbValue)});
}
int GetFunctionsInTrace(SQLUSMALLINT fFunction) { return Emit("GetFunctionsInTrace", {Num(fFunction)}); }
int GetFunctionsOutTrace(SQLUSMALLINT fFunction, SQLUSMALLINT* pfExists) {
  // When all functions are asked for at once, pfExists is an array; the trace shows its first
  // element.
  return Emit("GetFunctionsOutTrace", {Num(fFunction), Deref(pfExists)});
}
int GetInfoInTrace(SQLUSMALLINT fInfoType, SQLSMALLINT cbInfoValueMax) {
  return Emit("GetInfoInTrace", {Num(fInfoType), Num(cbInfoValueMax)});
}
int GetInfoOutTrace(SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue, SQLSMALLINT* pcbInfoValue) {
  // The information type decides whether the value is a text or a number, so the buffer is traced
  // by address.
  return Emit("GetInfoOutTrace", {Num(fInfoType), Ptr(rgbInfoValue), Deref(pcbInfoValue)});
}
int GetTypeInfoTrace(SQLSMALLINT fSqlType) { return Emit("GetTypeInfoTrace", {Num(fSqlType)}); }
// Traces the pointer that was returned, which identifies the parameter waiting for data, and not
// the address of the variable that holds it.
int ParamDataTrace(SQLPOINTER* prgbValue) { return Emit("ParamDataTrace", {Ptr(prgbValue ? *prgbValue : nullptr)}); }
int PutDataTrace(SQLPOINTER rgbValue, SQLLEN cbValue) { return Emit("PutDataTrace", {Ptr(rgbValue), Num(cbValue)}); }
int DescribeParamInTrace(SQLUSMALLINT ipar) { return Emit("DescribeParamInTrace", {Num(ipar)}); }
int DescribeParamOutTrace(SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  return Emit("DescribeParamOutTrace", {Deref(pfSqlType), Deref(pcbColDef), Deref(pibScale), Deref(pfNullable)});
}
int ExtendedFetchInTrace(SQLUSMALLINT fFetchType, SQLLEN irow) {
  return Emit("ExtendedFetchInTrace", {Num(fFetchType), Num(irow)});
}
int ExtendedFetchOutTrace(SQLULEN* pcrow, SQLUSMALLINT* rgfRowStatus) {
  // The row count is read; the status array is given by its address, since its length is not
  // passed here.
  return Emit("ExtendedFetchOutTrace", {Deref(pcrow), Ptr(rgfRowStatus)});
}
int NativeSqlInTrace(const SQLCHAR* in, SQLINTEGER cbIn, SQLINTEGER cbMax) {
  return Emit("NativeSqlInTrace", {Text(in, cbIn), Num(cbIn), Num(cbMax)});
}
int NativeSqlOutTrace(SQLCHAR* out, SQLINTEGER* pcbOut) {
  return Emit("NativeSqlOutTrace", {Text(out, SQL_NTS), Deref(pcbOut)});
}
int NumParamsTrace(SQLSMALLINT* pcpar) { return Emit("NumParamsTrace", {Deref(pcpar)}); }
int ParamOptionsTrace(SQLULEN crow, SQLULEN* pirow) {
  // pirow is filled while a later execution goes through the rows, so it has no value to show yet.
  return Emit("ParamOptionsTrace", {Num(static_cast<long long>(crow)), Ptr(pirow)});
}
int SetPosTrace(SQLSETPOSIROW irow, SQLUSMALLINT fOption, SQLUSMALLINT fLock) {
  return Emit("SetPosTrace", {Num(static_cast<long long>(irow)), Num(fOption), Num(fLock)});
}
int SetScrollOptionsTrace(SQLUSMALLINT fConcurrency, SQLLEN crowKeyset, SQLUSMALLINT crowRowset) {
  return Emit("SetScrollOptionsTrace", {Num(fConcurrency), Num(crowKeyset), Num(crowRowset)});
}

// Recording mode.

void DvTraceStartRecording(int traceOn, int globalTraceOn, int traceActive) {
  auto& st = CTraceState::Get();
  std::lock_guard lock(st.mutex);
  st.recording = true;
  st.recordedTraceOn = traceOn;
  st.recordedGlobalOn = globalTraceOn;
  st.recordedActive = traceActive;
}

// The log is kept and can still be read afterwards; the predicates go back to the exchange areas.
void DvTraceStopRecording(void) {
  auto& st = CTraceState::Get();
  std::lock_guard lock(st.mutex);
  st.recording = false;
}

int DvTraceReadLog(char* buffer, int bufferSize) {
  auto& st = CTraceState::Get();
  std::lock_guard lock(st.mutex);
  if (buffer && bufferSize > 0) {
    // Copies what fits and keeps one byte for the terminator: of a log of 50 bytes, a buffer of 20
    // gets 19 and the NUL.
    std::size_t n = std::min(st.log.size(), static_cast<std::size_t>(bufferSize - 1));
    std::memcpy(buffer, st.log.data(), n);
    buffer[n] = '\0';
  }
  // The whole size, also when the copy was cut or buffer is null. A caller can ask for it first
  // and then pass a buffer one byte larger.
  return static_cast<int>(st.log.size());
}

void DvTraceClearLog(void) {
  auto& st = CTraceState::Get();
  std::lock_guard lock(st.mutex);
  st.log.clear();
}
