/*
 * Loads the provider libraries, looks up their entry points by name and releases them again. All
 * of it works on the single CAppcProviders object, which conversations share. Loading is
 * repeatable: a library already held is kept and only its entry points are bound again. Unloading
 * clears the entry points and raises the generation, by which conversations notice that their
 * translation tables are out of date.
 */
#include "drda/AppcProviderBinding.h"

#include "common/Names.h"
#include "drda/MessageBox.h"

namespace drda {
namespace {

// An address inside this module, passed along with every library load.
const void* Anchor() { return reinterpret_cast<const void*>(&AppcProviders); }

template <class T>
void Bind(const platform::CLibrary& lib, T& entry, const char* name) {
  // T is a function pointer, while Entry takes the plain function type, hence the removed pointer.
  entry = lib.Entry<std::remove_pointer_t<T>>(name);
}

void BindEhnAppc(const platform::CLibrary& l, CEhnAppcEntries& e) {
  Bind(l, e.allocate, "EHNAPPC_Allocate");
  Bind(l, e.extendedAllocate, "EHNAPPC_ExtendedAllocate");
  Bind(l, e.sendData, "EHNAPPC_SendData");
  Bind(l, e.receiveAndWait, "EHNAPPC_ReceiveAndWait");
  Bind(l, e.receiveImmediate, "EHNAPPC_ReceiveImmediate");
  Bind(l, e.deallocate, "EHNAPPC_Deallocate");
  Bind(l, e.confirm, "EHNAPPC_Confirm");
  Bind(l, e.sendError, "EHNAPPC_SendError");
  Bind(l, e.prepareToReceive, "EHNAPPC_PrepareToReceive");
  Bind(l, e.confirmed, "EHNAPPC_Confirmed");
  Bind(l, e.rqsToSend, "EHNAPPC_RqsToSend");
  Bind(l, e.flush, "EHNAPPC_Flush");
  Bind(l, e.querySystems, "EHNAPPC_QuerySystems");
  Bind(l, e.queryFullSystems, "EHNAPPC_QueryFullSystems");
  Bind(l, e.getCapabilities, "EHNAPPC_GetCapabilities");
  Bind(l, e.isRouterLoaded, "EHNAPPC_IsRouterLoaded");
  Bind(l, e.queryConvState, "EHNAPPC_QueryConvState");
  Bind(l, e.queryUserId, "EHNAPPC_QueryUserId");
  Bind(l, e.getAttributes, "EHNAPPC_GetAttributes");
  Bind(l, e.getDefaultSystem, "EHNAPPC_GetDefaultSystem");
  Bind(l, e.remoteProgramStart, "EHNAPPC_RemoteProgramStart");
  Bind(l, e.ebcdicToAnsi, "EHNDT_EBCDICToANSI");
  Bind(l, e.ansiToEbcdic, "EHNDT_ANSIToEBCDIC");
  Bind(l, e.ebcdicToAscii, "EHNDT_EBCDICToASCII");
  Bind(l, e.asciiToEbcdic, "EHNDT_ASCIIToEBCDIC");
  Bind(l, e.getEbcdicToAsciiTable, "EHNDT_GetEBCDICToASCIITable");
  Bind(l, e.getAsciiToEbcdicTable, "EHNDT_GetASCIIToEBCDICTable");
}

// The APPC verbs come from the first library, the CSV translation entries from the second.
void BindWinAppc(const platform::CLibrary& a, const platform::CLibrary& c, CWinAppcEntries& e) {
  Bind(a, e.appc, "APPC");
  Bind(a, e.winAsyncAppc, "WinAsyncAPPC");
  Bind(a, e.winAsyncAppcEx, "WinAsyncAPPCEx");
  Bind(a, e.cleanup, "WinAPPCCleanup");
  Bind(a, e.isBlocking, "WinAPPCIsBlocking");
  Bind(a, e.cancelAsyncRequest, "WinAPPCCancelAsyncRequest");
  Bind(a, e.cancelBlockingCall, "WinAPPCCancelBlockingCall");
  Bind(a, e.startup, "WinAPPCStartup");
  Bind(a, e.setBlockingHook, "WinAPPCSetBlockingHook");
  Bind(a, e.unhookBlockingHook, "WinAPPCUnhookBlockingHook");
  Bind(a, e.getReturnCode, "GetAppcReturnCode");
  Bind(c, e.winCsv, "WinCSV");
  Bind(c, e.winAsyncCsv, "WinAsyncCSV");
  Bind(c, e.csvCleanup, "WinCSVCleanup");
  Bind(c, e.csvStartup, "WinCSVStartup");
  Bind(c, e.csvReturnCode, "GetCsvReturnCode");
}

}  // namespace

// Built at the first call and shared by the whole process.
CAppcProviders& AppcProviders() {
  static CAppcProviders providers;
  return providers;
}

void LoadEhnAppcProvider(std::uint16_t providerKind) {
  CAppcProviders& p = AppcProviders();
  // The kind matters only while no library is held: after kind 3 has loaded its library, kind 1
  // uses that same one until it is unloaded.
  if (!p.ehnAppc) {
    if (providerKind == 3) {
      p.ehnAppc = platform::CLibrary::Load(names::kPcSupportAppcLibrary, Anchor());
    } else {
      p.ehnAppc = platform::CLibrary::Load(names::kRouterLibrary, Anchor());
      if (!p.ehnAppc) p.ehnAppc = platform::CLibrary::Load(names::kRouterLibrary, Anchor());
    }
  }
  // Failure is not thrown: the function returns with all entry points null, so callers have to
  // test them. The next allocation tries to load again.
  if (!p.ehnAppc) {
    ShowMessageBox("Tried unsuccessfully to load EHNAPPC.DLL", "VQDRDA LIBRARY Error!");
    p.ehn = CEhnAppcEntries{};
    return;
  }
  BindEhnAppc(p.ehnAppc, p.ehn);
}

void LoadWinAppcProvider() {
  CAppcProviders& p = AppcProviders();
  // Each library is loaded on its own, so one that was found stays held while the other is tried
  // again at the next call. Entry points are bound only when both are there.
  if (!p.winAppc) p.winAppc = platform::CLibrary::Load(names::kWinAppcLibrary, Anchor());
  if (!p.winCsv) p.winCsv = platform::CLibrary::Load(names::kWinCsvLibrary, Anchor());
  if (p.winAppc && p.winCsv)
    BindWinAppc(p.winAppc, p.winCsv, p.win);
  else
    p.win = CWinAppcEntries{};
}

void UnloadEhnAppcProvider() {
  CAppcProviders& p = AppcProviders();
  // Cleanup has to run before Free, as its code lives in the library. The entry points are cleared
  // afterwards so that none points into a freed library.
  if (p.ehnAppc) {
    if (auto cleanup = p.ehnAppc.Entry<void()>("EHNAPPC_Cleanup")) cleanup();
  }
  p.ehnAppc.Free();
  p.ehn = CEhnAppcEntries{};
  ++p.generation;
}

void UnloadAppcProviders() {
  CAppcProviders& p = AppcProviders();
  // This already raises the generation once, so it goes up by two in all. That does no harm,
  // because conversations only compare it for equality.
  UnloadEhnAppcProvider();
  p.winAppc.Free();
  p.winCsv.Free();
  p.ehn = CEhnAppcEntries{};
  p.win = CWinAppcEntries{};
  ++p.generation;
}

}  // namespace drda
