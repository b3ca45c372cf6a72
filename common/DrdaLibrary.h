// The entry points of the DRDA client library (libvqdrda32.so, "VQDRDA32.DLL"). Callers load
// the library by name and bind each entry point by its name (kName...) to the pointer types
// below. Every entry point but DRDA_ErrorMsg returns an unsigned 16-bit code: 0 success,
// 256..268, 270, 510, 511 for the failing stage, 4106, 4122..4126 and 4130 handed back unchanged.
//
// "handle" is the 32-bit connection handle written by DRDA_Connect; "section" a 16-bit section
// number in a 32-bit argument (only the low 16 bits count); texts are NUL-terminated ANSI.
#pragma once

#include <cstdint>

#include "common/DrdaRecords.h"

extern "C" {

// C linkage leaves no trace of the parameter types in the symbol: after a signature change an
// older library still binds by name and is then called with the wrong arguments, so library and
// callers have to be rebuilt together. length is 16 bits wide, so 65536 would arrive as 0.
std::uint16_t DRDA_EbcdicToAnsi(std::int32_t handle, char* destination, const char* source,
                                std::uint16_t length);
// Nine text pointers stand in a row, so the compiler does not notice two that are swapped. ccsid
// and queryBlockSize are cut to 16 bits on the way in.
std::uint16_t DRDA_Connect(std::int32_t providerKind, const char* luAlias, const char* rdbName,
                           const char* location, const char* mode, const char* typdefnam,
                           const char* collection, const char* package, const char* userId,
                           const char* password, std::int32_t* handle, std::uint16_t ccsid,
                           std::int32_t isolation, std::uint16_t queryBlockSize,
                           std::int32_t allowUpdate);
std::uint16_t DRDA_Disconnect(std::int32_t handle);
// section comes back as a signed 16-bit number and goes into later calls widened to 32 bits. The
// sign extension does no harm: -1 becomes 0xFFFFFFFF, whose low 16 bits are still 0xFFFF.
std::uint16_t DRDA_PrepareSelect(std::int32_t handle, const char* sql, std::int16_t* section,
                                 std::int16_t* columnCount);
std::uint16_t DRDA_PrepareExecute(std::int32_t handle, const char* sql, std::int16_t* section);
std::uint16_t DRDA_Select(std::int32_t handle, std::int32_t section);
// count is the only measure of the array's length that the call carries: 3 parameters span 48
// bytes at 16 bytes an entry.
std::uint16_t DRDA_SelectWithParams(std::int32_t handle, std::int32_t section,
                                    ParameterEntry* parameters, std::int32_t count);
std::uint16_t DRDA_Execute(std::int32_t handle, std::int32_t section, std::int32_t autocommit,
                           std::int32_t* rowCount);
std::uint16_t DRDA_ExecuteWithParams(std::int32_t handle, std::int32_t section,
                                     std::int32_t autocommit, std::int32_t* rowCount,
                                     ParameterEntry* parameters, std::int32_t count);
// There is no parameter array here, so a statement with parameter markers has to go through
// DRDA_PrepareExecute and DRDA_ExecuteWithParams.
std::uint16_t DRDA_ExecDirect(std::int32_t handle, const char* sql, std::int32_t autocommit,
                              std::int32_t* rowCount);
// The caller supplies the record. Both sides must see the same packed 126-byte layout, or fields
// land at the wrong offsets.
std::uint16_t DRDA_DescribeColumn(std::int32_t handle, std::int32_t section, std::int32_t column,
                                  ColumnDescription* description);
// The caller passes no row buffer: it receives the address of the row and that of an array of
// 16-bit numbers, both written through the double pointers.
std::uint16_t DRDA_Fetch(std::int32_t handle, std::int32_t section, char** row,
                         std::uint16_t** columnEnds);
std::uint16_t DRDA_Commit(std::int32_t handle);
std::uint16_t DRDA_Rollback(std::int32_t handle);
std::uint16_t DRDA_Close(std::int32_t handle, std::int32_t section, std::int32_t release);
// Without a handle the caller cannot say which connection's message it wants, and the void return
// leaves no code to test.
void DRDA_ErrorMsg(char* buffer, std::uint16_t* length);
// Takes a location instead of a handle, so the signature asks for no earlier DRDA_Connect.
std::uint16_t DRDA_OSVersion(const char* location, std::int16_t* level);

}  // extern "C"

namespace drdalib {

using EbcdicToAnsiProc = decltype(&DRDA_EbcdicToAnsi);
using ConnectProc = decltype(&DRDA_Connect);
using DisconnectProc = decltype(&DRDA_Disconnect);
using PrepareSelectProc = decltype(&DRDA_PrepareSelect);
using PrepareExecuteProc = decltype(&DRDA_PrepareExecute);
using SelectProc = decltype(&DRDA_Select);
using SelectWithParamsProc = decltype(&DRDA_SelectWithParams);
using ExecuteProc = decltype(&DRDA_Execute);
using ExecuteWithParamsProc = decltype(&DRDA_ExecuteWithParams);
using ExecDirectProc = decltype(&DRDA_ExecDirect);
using DescribeColumnProc = decltype(&DRDA_DescribeColumn);
using FetchProc = decltype(&DRDA_Fetch);
using CommitProc = decltype(&DRDA_Commit);
using RollbackProc = decltype(&DRDA_Rollback);
using CloseProc = decltype(&DRDA_Close);
using ErrorMsgProc = decltype(&DRDA_ErrorMsg);
using OSVersionProc = decltype(&DRDA_OSVersion);

// The compiler does not check these texts against the declarations: if an entry point is renamed
// and its text stays behind, everything still compiles, but the pointer is null after binding.
inline constexpr const char* kNameEbcdicToAnsi = "DRDA_EbcdicToAnsi";
inline constexpr const char* kNameConnect = "DRDA_Connect";
inline constexpr const char* kNameDisconnect = "DRDA_Disconnect";
inline constexpr const char* kNamePrepareSelect = "DRDA_PrepareSelect";
inline constexpr const char* kNamePrepareExecute = "DRDA_PrepareExecute";
inline constexpr const char* kNameSelect = "DRDA_Select";
inline constexpr const char* kNameSelectWithParams = "DRDA_SelectWithParams";
inline constexpr const char* kNameExecute = "DRDA_Execute";
inline constexpr const char* kNameExecuteWithParams = "DRDA_ExecuteWithParams";
inline constexpr const char* kNameExecDirect = "DRDA_ExecDirect";
inline constexpr const char* kNameDescribeColumn = "DRDA_DescribeColumn";
inline constexpr const char* kNameFetch = "DRDA_Fetch";
inline constexpr const char* kNameCommit = "DRDA_Commit";
inline constexpr const char* kNameRollback = "DRDA_Rollback";
inline constexpr const char* kNameClose = "DRDA_Close";
inline constexpr const char* kNameErrorMsg = "DRDA_ErrorMsg";
inline constexpr const char* kNameOSVersion = "DRDA_OSVersion";

// Return codes as callers see them.
inline constexpr std::uint16_t kOk = 0;
inline constexpr std::uint16_t kOkWithInfo = 1;
inline constexpr std::uint16_t kLuAliasFailed = 256;
inline constexpr std::uint16_t kPoolFailed = 257;
inline constexpr std::uint16_t kAllocateFailed = 258;
inline constexpr std::uint16_t kConnectFailed = 259;
inline constexpr std::uint16_t kBindFailed = 260;
inline constexpr std::uint16_t kDisconnectFailed = 261;
inline constexpr std::uint16_t kPrepareFailed = 262;
inline constexpr std::uint16_t kSelectFailed = 263;
inline constexpr std::uint16_t kSelectWithParamsFailed = 264;
inline constexpr std::uint16_t kExecuteFailed = 265;
inline constexpr std::uint16_t kExecuteWithParamsFailed = 266;
inline constexpr std::uint16_t kExecDirectFailed = 267;
inline constexpr std::uint16_t kFetchFailed = 268;
inline constexpr std::uint16_t kInvalidSection = 270;
inline constexpr std::uint16_t kSectionFree = 510;
// End of data is a nonzero code, so a fetch loop has to test for it before it takes nonzero as a
// failure.
inline constexpr std::uint16_t kEndOfData = 511;
inline constexpr std::uint16_t kUnknownHandle = 4106;
inline constexpr std::uint16_t kCloseFailed = 4122;
inline constexpr std::uint16_t kCommitSendFailed = 4123;
// Sending and receiving have separate codes: when only the reply failed, the request was already
// out and the host may have committed.
inline constexpr std::uint16_t kCommitReceiveFailed = 4124;
inline constexpr std::uint16_t kRollbackSendFailed = 4125;
inline constexpr std::uint16_t kRollbackReceiveFailed = 4126;
inline constexpr std::uint16_t kInvalidColumn = 4130;

}  // namespace drdalib
