// Names shared by more than one deliverable: the lock and the exchange areas, the ini files,
// their sections and keys. Each name is defined here once; nothing else spells them.
#pragma once

#include <string_view>

namespace names {

// Cross-process lock shared by the driver and the settings program.
inline constexpr std::string_view kExchangeSemaphore = "VQ400Semaphore";

// Exchange areas written by the settings program.
inline constexpr std::string_view kFlagsArea = "VQ400_MemoryExchangeArea.FLG";
inline constexpr std::string_view kGlobalArea = "VQ400_MemoryExchangeArea.GLB";
inline constexpr std::string_view kSpareArea = "VQ400_MemoryExchangeArea.SFX";

// The settings program's main window title, by which the driver finds it.
inline constexpr std::string_view kSettingsWindowTitle = "Tarvo";
inline constexpr std::string_view kSettingsProgram = "TARVO32.EXE";

// The driver's name in the driver manager's list (odbcinst.ini section), and the other
// description the settings program accepts.
inline constexpr std::string_view kDriverDescription = "DV/ODBC R/O";
inline constexpr std::string_view kDriverDescriptionReadWrite = "DV/ODBC R/W";

// Libraries loaded by name at run time.
inline constexpr std::string_view kDriverLibrary = "DVODBC32.DLL";
inline constexpr std::string_view kDrdaLibrary = "VQDRDA32.DLL";
inline constexpr std::string_view kSetupLibrary = "DVODBS32.DLL";
inline constexpr std::string_view kTraceLibrary = "DVODBE32.DLL";
inline constexpr std::string_view kTransferLibrary = "VQXFER32.DLL";
inline constexpr std::string_view kRouterLibrary = "M32APPC.DLL";
inline constexpr std::string_view kPcSupportAppcLibrary = "EHNAP32.DLL";
inline constexpr std::string_view kPcSupportRemoteSqlLibrary = "EHNRQW.DLL";
inline constexpr std::string_view kWinAppcLibrary = "WAPPC32.DLL";
inline constexpr std::string_view kWinCsvLibrary = "WINCSV32.DLL";
inline constexpr std::string_view kLuAliasLibrary = "VQALIA32.DLL";

// Ini files. VQ400.INI and SYSTEM.INI live in the Windows directory; ODBC.INI is reached
// through the ODBC installer.
inline constexpr std::string_view kVq400Ini = "VQ400.INI";
inline constexpr std::string_view kSystemIni = "SYSTEM.INI";
inline constexpr std::string_view kOdbcIni = "ODBC.INI";

// VQ400.INI sections and keys.
inline constexpr std::string_view kGlobalTraceSection = "GlobalTraceSection";
inline constexpr std::string_view kDrdaTraceSection = "DRDA TRACE SECTION";
inline constexpr std::string_view kTransferTraceSection = "TRANSFER TRACE SECTION";
inline constexpr std::string_view kKeyGlobalTrace = "GlobalTrace";
inline constexpr std::string_view kKeyGlobalTraceFileName = "GlobalTraceFileName";
inline constexpr std::string_view kKeyGlobalTraceFileNameOld = "GlobalTraceFileNameOld";
inline constexpr std::string_view kKeyTraceFlag = "TraceFlag";
inline constexpr std::string_view kKeyTraceAll = "TraceAll";
inline constexpr std::string_view kKeyTraceFileName = "TraceFileName";
inline constexpr std::string_view kKeyDebugFlag = "DebugFlag";
inline constexpr std::string_view kKeyAppcBufferLen = "APPCBufferLen";
inline constexpr std::string_view kKeyAppcTrace = "APPCTrace";
inline constexpr std::string_view kKeyDrdaTrace = "DRDATrace";
inline constexpr std::string_view kKeyTraceFile = "TraceFile";
inline constexpr std::string_view kDefaultDrdaTraceFile = "\\DRDA.TRC";

// The APPC stand-ins' configuration file in the Windows directory: section [Systems] maps a
// host system name to "address:port" (file order is the order of the host-system list),
// [LuAliases] lists known LU aliases, [Options] holds the stand-ins' switches.
inline constexpr std::string_view kAppcConfigIni = "APPC.INI";
inline constexpr std::string_view kAppcSystemsSection = "Systems";
inline constexpr std::string_view kAppcLuAliasesSection = "LuAliases";
inline constexpr std::string_view kAppcOptionsSection = "Options";

// SYSTEM.INI: the computer name sent to the host.
inline constexpr std::string_view kNetworkSection = "Network";
inline constexpr std::string_view kKeyComputerName = "ComputerName";

// ODBC.INI keys of a data source.
inline constexpr std::string_view kKeyDescription = "Description";
inline constexpr std::string_view kKeyDatabase = "Database";
inline constexpr std::string_view kKeyServer = "Server";
inline constexpr std::string_view kKeySelectQueryType = "SelectQueryType";
inline constexpr std::string_view kKeyRemoteSqlBufferLen = "RemoteSqlBufferLen";
inline constexpr std::string_view kKeySelectForUpdate = "SelectForUpdate";
inline constexpr std::string_view kKeyReadOnly = "ReadOnly";
inline constexpr std::string_view kKeyCommitLevel = "CommitLevel";
inline constexpr std::string_view kKeyRdbName = "RDBName";
inline constexpr std::string_view kKeyAppcRouter = "APPCRouter";
inline constexpr std::string_view kKeyLuAlias = "LUAlias";
inline constexpr std::string_view kKeyCodePage = "CodePage";
inline constexpr std::string_view kKeyTranslationName = "TranslationName";
inline constexpr std::string_view kKeyTranslationDll = "TranslationDLL";
inline constexpr std::string_view kKeyTranslationOption = "TranslationOption";
inline constexpr std::string_view kKeySdk = "SDK";
inline constexpr std::string_view kKeyOptSelectFlag = "OptSelectFlag";
inline constexpr std::string_view kKeyLastUser = "LastUser";

}  // namespace names
