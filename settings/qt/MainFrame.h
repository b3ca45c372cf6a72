// The settings program's main window: a narrow frame titled "Tarvo" at the top right corner of
// the desktop, with a toolbar of five buttons (trace and debug options, connection test, help,
// About, and a check button that keeps the window on top) and a status bar.
#pragma once

#include <QMainWindow>

#include <memory>
#include <vector>

#include "settings/SettingsApp.h"

class QAction;
class QSocketNotifier;
class QToolBar;

namespace settings {

class CMainFrame final : public QMainWindow, public CFrameWindow {
 public:
  // The frame as the program creates it; minimized starts it as an icon.
  static std::unique_ptr<CFrameWindow> Create(CSettingsApp& app, bool minimized = false);

  CMainFrame(CSettingsApp& app, bool minimized);
  ~CMainFrame() override;

  HWND Handle() override { return reinterpret_cast<HWND>(static_cast<QMainWindow*>(this)); }
  void SetTopmost(bool topmost) override;
  void BringToFront() override;
  void Attach(CWindowPresence& presence) override;

  // The frame's size and place: 180 pixels wide, toolbar and status bar high, at the desktop's
  // top right corner.
  static constexpr int kWidth = 180;
  static constexpr int kToolBarHeight = 34;
  static constexpr int kStatusBarHeight = 25;

  QAction* Command(int id) const;

 private:
  void OnCreate();
  // The application's commands of the toolbar.
  void OnCommand(int id);
  void OnToggleOnTop();
  void TakeRequests();
  // Ends the open dialogs and boxes (each as its Cancel), then the frame.
  void CloseOnRequest();

  CSettingsApp& app_;
  QToolBar* toolBar_ = nullptr;
  std::vector<std::pair<int, QAction*>> commands_;
  CWindowPresence* presence_ = nullptr;
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
};

}  // namespace settings
