// Lists read from the host: the libraries SQLBrowseConnect offers (through the transfer library)
// and the host systems of the router for the setup dialog's combo box.
#include <algorithm>
#include <cstring>
#include <string>

#include "driver/engine/ConnectDialog.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/TransferRecords.h"
#include "driver/engine/WaitCursor.h"
#include "platform/AsciiText.h"
#include "ui/Dialogs.h"

namespace {

constexpr const char* kLibraryRequest = "EXTRACT TABLES ";

}  // namespace

// Libraries A and B after the prefix X give X{A,B}, and a request that does not open gives X{}.
// Without connection data the list keeps what it held before.
void CHostEngine::ListDatabases(CConnectionView& c, std::string_view prefix, std::string& list) {
  if (c.Data() == nullptr) return;
  list.assign(prefix);
  list += '{';
  {
    CWaitCursorScope wait(waitCursor_);
    std::int32_t handle = -1;
    if (OpenTransferRequest(c, kLibraryRequest, handle) == 0) {
      CTransferRecordReader records(libraries_, handle);
      bool first = true;
      while (records.Next()) {
        std::string name = records.Text(0, records.Length());
        std::size_t blank = name.find(' ');
        // Only the text before the first blank is the library, so "MYLIB   X" gives MYLIB. A blank
        // in the first position does not cut, since that would leave an empty name.
        if (blank != std::string::npos && blank > 0) name.resize(blank);
        if (!first) list += ',';
        list += platform::TrimRight(name);
        first = false;
      }
      FinishTransferRequest(c, handle);
    }
  }
  list += '}';
}

void CHostEngine::FillSystemList(HWND dialog) {
  libraries_.LoadRouterLibrary();
  char names[appc::kMaxSystems][appc::kSystemNameSize] = {};
  std::uint16_t count = 0;
  if (libraries_.RouterQuerySystems(0, &count, names) != 0) return;
  // The count comes from the router, so it is capped at the size of the names array.
  for (std::size_t i = 0; i < std::min<std::size_t>(count, appc::kMaxSystems); ++i) {
    // A name that fills all 10 bytes has no NUL after it, so the search for its end stops at the
    // field size.
    std::string name(names[i], ::strnlen(names[i], appc::kSystemNameSize));
    ui::SendDlgItemMessage(dialog, connectdialog::kHostSystemCombo, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(name.c_str()));
  }
}
