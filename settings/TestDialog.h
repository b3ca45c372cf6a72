// The connection test, DIALOG 101 "Tarvo Test": for one data source it loads the host libraries
// of its router type, runs two transfer requests and one DRDA query, and writes a readable log
// of every step, which the user can save as a text file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Library.h"
#include "ui/DialogTemplate.h"
#include "ui/WinUser.h"

namespace settings {

class CSettingsApp;
class CTestLibraries;

inline constexpr int kTestDialogId = 101;
inline constexpr int kTestLogEdit = 1000;
inline constexpr int kTestUserEdit = 1001;
inline constexpr int kTestPasswordEdit = 1002;
inline constexpr int kTestDataSourceCombo = 1003;
inline constexpr int kStartTestButton = 1004;
inline constexpr int kSaveOnFileButton = 1005;
inline constexpr int kTestCloseButton = IDOK;

// What the test sends.
inline constexpr const char* kTestPackage = "QELPACKG0";
inline constexpr std::uint16_t kTestCcsid = 280;
inline constexpr const char* kTestMode = "QPCSUPP";
inline constexpr const char* kTestTypdefnam = "QTDSQL400";
inline constexpr const char* kTransferExtract = "EXTRACT TABLES";
inline constexpr const char* kTransferSelect = "SELECT * FROM QIWS/QCUSTCDT";
inline constexpr const char* kDrdaSelect = "SELECT * FROM QIWS.QCUSTCDT";
inline constexpr std::uint16_t kDrdaErrorLength = 512;
// The transfer test reads no more records of one request.
inline constexpr std::size_t kMaxTestRecords = 1 << 20;

class CTestDialog {
 public:
  explicit CTestDialog(CSettingsApp& app) : app_(app) {}
  ~CTestDialog();  // frees every library the test loaded
  CTestDialog(const CTestDialog&) = delete;
  CTestDialog& operator=(const CTestDialog&) = delete;

  static const ui::DialogTemplate& Template();
  INT_PTR DoModal(HWND owner);

  // Loads a library by its Windows name. When a module and an entry point are given, found tells
  // whether the module exports it. On failure the error text tells why.
  static platform::CLibrary LoadCheckedLibrary(const char* libraryFile, const char* entryPoint, bool& found,
                                               std::string& errorText);

 private:
  static BOOL DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  void OnInitDialog();
  void FillDataSourceCombo();
  void OnStartTest();
  void OnSaveOnFile();
  bool RunConnectionTest();
  std::uint16_t RunTransferTest(CTestLibraries& libraries, int providerKind, const std::string& system,
                                const std::string& luAlias, const char* request);
  std::uint16_t RunDrdaTest(CTestLibraries& libraries, int providerKind, const std::string& luAlias,
                            const std::string& rdbName, const std::string& system, const std::string& collection,
                            std::uint16_t queryBlockSize);
  bool GetTransferErrorText(unsigned code, std::string& text) const;
  void Log(std::string_view text);
  // Loads one library of the test and logs the outcome; false when it failed.
  bool LoadLogged(platform::CLibrary& library, const char* file, const char* shownName,
                  const char* entryPoint = nullptr, bool* found = nullptr);

  CSettingsApp& app_;
  HWND dialog_ = nullptr;
  std::string userId_, password_, dataSource_;
  platform::CLibrary router_, winAppc_, winCsv_, luAlias_, drda_, transfer_;
  bool routerCheck_ = false;  // the router library exports M400_INITM32APPC
};

}  // namespace settings
