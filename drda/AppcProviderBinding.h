// The APPC provider libraries of this process and their entry points, bound by name: one
// IBM-interface library shared by provider kinds 1, 3 and 4 (the first kind used decides which
// file), and WinAPPC with WinCSV for kind 2. Missing entry points stay null.
#pragma once

#include <cstdint>

#include "common/AppcProviders.h"
#include "platform/Library.h"

namespace drda {

struct CEhnAppcEntries {
  decltype(&EHNAPPC_Allocate) allocate = nullptr;
  decltype(&EHNAPPC_ExtendedAllocate) extendedAllocate = nullptr;
  decltype(&EHNAPPC_SendData) sendData = nullptr;
  decltype(&EHNAPPC_ReceiveAndWait) receiveAndWait = nullptr;
  decltype(&EHNAPPC_ReceiveImmediate) receiveImmediate = nullptr;
  decltype(&EHNAPPC_Deallocate) deallocate = nullptr;
  decltype(&EHNAPPC_Confirm) confirm = nullptr;
  decltype(&EHNAPPC_SendError) sendError = nullptr;
  decltype(&EHNAPPC_PrepareToReceive) prepareToReceive = nullptr;
  decltype(&EHNAPPC_Confirmed) confirmed = nullptr;
  decltype(&EHNAPPC_RqsToSend) rqsToSend = nullptr;
  decltype(&EHNAPPC_Flush) flush = nullptr;
  decltype(&EHNAPPC_QuerySystems) querySystems = nullptr;
  decltype(&EHNAPPC_QueryFullSystems) queryFullSystems = nullptr;
  decltype(&EHNAPPC_GetCapabilities) getCapabilities = nullptr;
  decltype(&EHNAPPC_IsRouterLoaded) isRouterLoaded = nullptr;
  decltype(&EHNAPPC_QueryConvState) queryConvState = nullptr;
  decltype(&EHNAPPC_QueryUserId) queryUserId = nullptr;
  decltype(&EHNAPPC_GetAttributes) getAttributes = nullptr;
  decltype(&EHNAPPC_GetDefaultSystem) getDefaultSystem = nullptr;
  decltype(&EHNAPPC_RemoteProgramStart) remoteProgramStart = nullptr;
  decltype(&EHNDT_EBCDICToANSI) ebcdicToAnsi = nullptr;
  decltype(&EHNDT_ANSIToEBCDIC) ansiToEbcdic = nullptr;
  decltype(&EHNDT_EBCDICToASCII) ebcdicToAscii = nullptr;
  decltype(&EHNDT_ASCIIToEBCDIC) asciiToEbcdic = nullptr;
  decltype(&EHNDT_GetEBCDICToASCIITable) getEbcdicToAsciiTable = nullptr;
  decltype(&EHNDT_GetASCIIToEBCDICTable) getAsciiToEbcdicTable = nullptr;
};

struct CWinAppcEntries {
  decltype(&APPC) appc = nullptr;
  decltype(&WinAsyncAPPC) winAsyncAppc = nullptr;
  decltype(&WinAsyncAPPCEx) winAsyncAppcEx = nullptr;
  decltype(&WinAPPCCleanup) cleanup = nullptr;
  decltype(&WinAPPCIsBlocking) isBlocking = nullptr;
  decltype(&WinAPPCCancelAsyncRequest) cancelAsyncRequest = nullptr;
  decltype(&WinAPPCCancelBlockingCall) cancelBlockingCall = nullptr;
  decltype(&WinAPPCStartup) startup = nullptr;
  decltype(&WinAPPCSetBlockingHook) setBlockingHook = nullptr;
  decltype(&WinAPPCUnhookBlockingHook) unhookBlockingHook = nullptr;
  decltype(&GetAppcReturnCode) getReturnCode = nullptr;
  decltype(&WinCSV) winCsv = nullptr;
  decltype(&WinAsyncCSV) winAsyncCsv = nullptr;
  decltype(&WinCSVCleanup) csvCleanup = nullptr;
  decltype(&WinCSVStartup) csvStartup = nullptr;
  decltype(&GetCsvReturnCode) csvReturnCode = nullptr;
};

struct CAppcProviders {
  platform::CLibrary ehnAppc;
  platform::CLibrary winAppc;
  platform::CLibrary winCsv;
  CEhnAppcEntries ehn;
  CWinAppcEntries win;
  // Raised at every unload: translation tables obtained before it are fetched again.
  std::uint32_t generation = 1;
};

CAppcProviders& AppcProviders();

// Binds the IBM-interface library (at every allocation): the one of the first of kinds 1, 3 and
// 4 used. A failure to load it shows the library's message box and leaves its entry points null.
void LoadEhnAppcProvider(std::uint16_t providerKind);
// Binds WinAPPC and WinCSV (kind 2, at every allocation); null entry points when either is missing.
void LoadWinAppcProvider();
// Calls EHNAPPC_Cleanup when that library is loaded, frees every provider library.
void UnloadAppcProviders();
// The same for the IBM-interface library alone (the reload after "router not installed"), so
// that conversations of the other providers live on.
void UnloadEhnAppcProvider();

}  // namespace drda
