// tarvo32: the settings program. Started by the driver (with --minimized) or by the user.
#include <QApplication>

#include <cstdlib>
#include <cstring>

#include "platform/Export.h"
#include "settings/SettingsApp.h"
#include "settings/qt/MainFrame.h"

// The program's one export. Nothing in the system calls it.
DV_EXPORT_C int DoNothing(void) { return 1; }

int main(int argc, char** argv) {
  bool minimized = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--minimized") == 0) minimized = true;
  // Without a display the program still publishes the switches and answers the driver; its
  // window is then drawn nowhere.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  QApplication qt(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarvo"));
  settings::CSettingsApp app;
  app.SetFrameFactory([minimized](settings::CSettingsApp& a) { return settings::CMainFrame::Create(a, minimized); });
  int rc = 0;
  if (app.InitInstance()) rc = QApplication::exec();
  app.ExitInstance();
  return rc;
}
