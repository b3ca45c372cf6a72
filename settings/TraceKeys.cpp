/*
 * Translates between the numeric keys of VQ400.INI and the packed byte groups that carry trace and
 * debug settings. ReadSourceTraceKeys drives the work: it walks the two constant tables, reads
 * each key from the data source's section and sets the matching bit. The table order, the ids and
 * the bit positions therefore belong together. Nothing is cached here, so each read goes back to
 * the profile functions and sees what an earlier WriteIni stored.
 */
#include "settings/TraceKeys.h"

#include "common/ExchangeAreas.h"
#include "common/Names.h"
#include "platform/Profile.h"

namespace settings {
namespace {

// The six functions the dialog does not offer: SQLAllocConnect, SQLAllocEnv, SQLFreeConnect,
// SQLFreeEnv, SQLDataSources and SQLDrivers. The two misspelt keys are the file's own.
constexpr TraceFunction kFunctions[] = {
    {1, "SQLAllocConnect", false},      {2, "SQLAllocEnv", false},          {3, "SQLAllocStmt", true},
    {4, "SQLBindCol", true},            {5, "SQLCancel", true},             {6, "SQLColAttributes", true},
    {7, "SQLConnect", true},            {8, "SQLDescribeCol", true},        {9, "SQLDisconnect", true},
    {10, "SQLError", true},             {11, "SQLExecDirect", true},        {12, "SQLExecute", true},
    {13, "SQLFetch", true},             {14, "SQLFreeConnect", false},      {15, "SQLFreeEnv", false},
    {16, "SQLFreeStmt", true},          {17, "SQLGetCursorName", true},     {18, "SQLNumResultCols", true},
    {19, "SQLPrepare", true},           {20, "SQLRowCount", true},          {21, "SQLSetCursorName", true},
    {22, "SQLSetParam", true},          {23, "SQLTransact", true},          {40, "SQLColumns", true},
    {41, "SQLDriverConnect", true},     {42, "SQLGetConnectOption", true},  {43, "SQLGetData", true},
    {44, "SQLGetFunctions", true},      {45, "SQLGetInfo", true},           {46, "SQLGetStmtOption", true},
    {47, "SQLGetTypeInfo", true},       {48, "SQLParamData", true},         {49, "SQLPutData", true},
    {50, "SQLSetConnectOption", true},  {51, "SQLSetStmtOption", true},     {52, "SQLSpecialColumns", true},
    {53, "SQLStatistics", true},        {54, "SQLTables", true},            {55, "SQLBrowseConnect", true},
    {56, "SQLColumnPriviliges", true},  {57, "SQLDataSources", false},      {58, "SQLDescribeParam", true},
    {59, "SQLExtendedFetch", true},     {60, "SQLForeignKeys", true},       {61, "SQLMoreResults", true},
    {62, "SQLNativeSQL", true},         {63, "SQLNumParams", true},         {64, "SQLParamOptions", true},
    {65, "SQLPrimaryKeys", true},       {66, "SQLProcedureColumns", true},  {67, "SQLProcedures", true},
    {68, "SQLSetPos", true},            {69, "SQLSetScrollOptions", true},  {70, "SQLTablePriviliges", true},
    {71, "SQLDrivers", false},          {72, "SQLBindParameter", true},
};

// The order counts: the options dialog pairs entry i with kStatementChecks[i], so a new or moved
// entry needs the same change there.
constexpr StatementKey kStatements[] = {
    {"Select", exchange::kDebugSelect}, {"Insert", exchange::kDebugInsert}, {"Update", exchange::kDebugUpdate},
    {"Delete", exchange::kDebugDelete}, {"Create", exchange::kDebugCreate}, {"Drop", exchange::kDebugDrop},
    {"General", exchange::kDebugGeneral},
};

// The profile functions take C strings, and a string_view need not end in a NUL. The temporary
// copy lives until the end of the full expression, which covers the call.
std::string Text(std::string_view s) { return std::string(s); }

}  // namespace

std::span<const TraceFunction> TraceFunctions() { return kFunctions; }

// The view points into the constant table and stays valid for the whole run.
std::string_view FunctionKey(int id) {
  for (const auto& f : kFunctions)
    if (f.id == id) return f.key;
  return {};
}

void SetFunctionBit(TraceGroup& group, int id) {
  // The range check keeps the function bits within bytes 0 to 8, so that no id can reach the
  // status byte at index 9.
  if (id < 1 || id > 72) return;
  // Ids count from 1 and bits from 0. Id 40 gives bit 39, which is byte 4, bit 7; id 72 gives bit
  // 71, the last bit of byte 8.
  unsigned bit = static_cast<unsigned>(id - 1);
  group[bit / 8] = static_cast<std::uint8_t>(group[bit / 8] | (1u << (bit % 8)));
}

bool FunctionBit(const TraceGroup& group, int id) {
  // Ids 24 to 39 pass this test although the table has no function for them.
  if (id < 1 || id > 72) return false;
  unsigned bit = static_cast<unsigned>(id - 1);
  return (group[bit / 8] >> (bit % 8)) & 1u;
}

std::span<const StatementKey> StatementKeys() { return kStatements; }

int ReadIniInt(std::string_view section, std::string_view key) {
  // The default of 0 makes an absent key read the same as one set to 0, which is why callers can
  // switch a key off by removing it.
  return static_cast<int>(platform::GetPrivateProfileInt(Text(section).c_str(), Text(key).c_str(), 0,
                                                         Text(names::kVq400Ini).c_str()));
}

std::string ReadIniString(std::string_view section, std::string_view key) {
  char buffer[kIniBufferSize] = {};
  // The size includes the terminating NUL, so at most 79 characters of a value come back.
  platform::GetPrivateProfileString(Text(section).c_str(), Text(key).c_str(), "", buffer, sizeof buffer,
                                    Text(names::kVq400Ini).c_str());
  return buffer;
}

void WriteIni(std::string_view section, std::string_view key, std::optional<std::string_view> value) {
  platform::WriteProfileString(names::kVq400Ini, section, key, value);
}

SourceTraceKeys ReadSourceTraceKeys(std::string_view dataSource) {
  SourceTraceKeys k;
  k.traceFlag = ReadIniInt(dataSource, names::kKeyTraceFlag) != 0;
  k.traceAll = ReadIniInt(dataSource, names::kKeyTraceAll) != 0;
  // The function keys are read whether or not TraceFlag is set, so a stored selection is still
  // there when the trace is off.
  for (const auto& f : kFunctions)
    if (ReadIniInt(dataSource, f.key) != 0) SetFunctionBit(k.trace, f.id);
  if (k.traceFlag) k.trace[kTraceStatusByte] |= exchange::kTraceStatusOn;
  if (k.traceAll) k.trace[kTraceStatusByte] |= exchange::kTraceStatusAll;
  k.debugFlag = ReadIniInt(dataSource, names::kKeyDebugFlag) != 0;
  if (k.debugFlag) k.debug[kDebugFlagsByte] = exchange::kDebugOn;
  // The mask is filled independently of DebugFlag. With Select and Update set it becomes 0x01 |
  // 0x04 = 0x05, even while the flags byte stays 0.
  for (const auto& s : kStatements)
    if (ReadIniInt(dataSource, s.key) != 0) k.debug[kDebugMaskByte] |= s.bit;
  k.traceFile = ReadIniString(dataSource, names::kKeyTraceFileName);
  return k;
}

}  // namespace settings
