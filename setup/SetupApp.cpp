#include "setup/SetupApp.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/Names.h"
#include "setup/SetupDialog.h"
#include "ui/Dialogs.h"

namespace setup {

CSetupApp& TheSetupApp() {
  static CSetupApp app;
  return app;
}

bool CSetupApp::LoadRouterLibrary() {
  if (router_) return true;
  router_ = platform::CLibrary::Load(names::kRouterLibrary, reinterpret_cast<const void*>(&TheSetupApp));
  querySystems_ = router_ ? router_.Entry<QuerySystemsFunction>("EHNAPPC_QuerySystems") : nullptr;
  return static_cast<bool>(router_);
}

void CSetupApp::FreeRouterLibrary() {
  querySystems_ = nullptr;
  router_.Free();
}

std::uint16_t CSetupApp::RouterQuerySystems(std::uint16_t first, std::uint16_t* count, char names[32][10]) {
  if (!router_ || querySystems_ == nullptr) return kRouterNotAvailable;
  return querySystems_(first, count, names);
}

void CSetupApp::FillSystemList(HWND dialog) {
  LoadRouterLibrary();  // a missing library leaves the list empty, without a message
  char names[kMaxSystems][kSystemNameSize] = {};
  std::uint16_t count = 0;
  if (RouterQuerySystems(0, &count, names) != 0) return;
  // The reply comes from outside: at most 32 names, each at most 10 bytes, NUL or not.
  int n = std::min<int>(count, kMaxSystems);
  for (int i = 0; i < n; ++i) {
    std::string name(names[i], strnlen(names[i], kSystemNameSize));
    ui::SendDlgItemMessage(dialog, kHostSystemCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
}

}  // namespace setup
