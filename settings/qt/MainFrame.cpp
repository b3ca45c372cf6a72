/*
 * Builds a small fixed-size tool window and connects three sources of work to the application
 * object: toolbar buttons, the window's own on-top switch, and activate or close requests arriving
 * through CWindowPresence. Button ids pass through one handler to the application's methods,
 * except the on-top toggle, which the frame handles itself. Requests are marked pending on the
 * presence object and picked up in the event loop, so Attach must have run before any can be
 * taken. A close request first works through the open modal windows and then closes the frame.
 */
#include "settings/qt/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include "settings/SettingsStrings.h"

namespace settings {
namespace {

// The length is passed along because a string_view need not end in a NUL. Each byte becomes the
// character with the same code, so this suits Latin-1 texts but not UTF-8.
QString Latin1(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

std::unique_ptr<CFrameWindow> CMainFrame::Create(CSettingsApp& app, bool minimized) {
  return std::make_unique<CMainFrame>(app, minimized);
}

CMainFrame::CMainFrame(CSettingsApp& app, bool minimized)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      app_(app) {
  setObjectName(QStringLiteral("CMainFrame"));
  OnCreate();
  if (minimized)
    showMinimized();
  else
    show();
  // The top right corner of the desktop, once the window manager has given it its frame.
  if (QScreen* screen = this->screen()) {
    QRect desk = screen->availableGeometry();
    QRect frame = frameGeometry();
    // QRect::right() is left + width - 1, hence the + 1. With a desktop from 0 and 1920 wide,
    // right() is 1919, and a frame of 184 goes to x = 1736, its last column on 1919.
    move(desk.right() + 1 - frame.width(), desk.top());
  }
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::OnCreate() {
  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName(QStringLiteral("toolbar"));
  toolBar_->setMovable(false);
  toolBar_->setFloatable(false);
  toolBar_->setIconSize(QSize(16, 16));
  toolBar_->setFixedHeight(kToolBarHeight);
  addToolBar(Qt::TopToolBarArea, toolBar_);

  struct Button {
    int id;
    std::string_view status;
    QStyle::StandardPixmap icon;
  };
  const Button buttons[] = {
      {kCmdTraceOptions, kString32782, QStyle::SP_FileDialogDetailedView},
      {kCmdTestEnvironment, kString32783, QStyle::SP_DriveNetIcon},
      {kCmdHelpIndex, kString32779, QStyle::SP_MessageBoxQuestion},
      {kCmdAbout, kString32780, QStyle::SP_MessageBoxInformation},
      {kCmdToggleOnTop, kString32785, QStyle::SP_TitleBarShadeButton},
  };
  for (const Button& b : buttons) {
    toolBar_->addSeparator();
    QAction* action = toolBar_->addAction(style()->standardIcon(b.icon), Latin1(b.status));
    action->setObjectName(QStringLiteral("command-%1").arg(b.id));
    action->setStatusTip(Latin1(b.status));
    action->setToolTip(Latin1(b.status));
    if (b.id == kCmdToggleOnTop) {
      action->setCheckable(true);
      connect(action, &QAction::toggled, this, [this] { OnToggleOnTop(); });
    } else {
      // The id is copied so that the lambda does not hold a reference to an element of the local
      // array, which is gone when OnCreate returns.
      int id = b.id;
      connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    commands_.emplace_back(b.id, action);
  }

  QStatusBar* status = statusBar();
  status->setObjectName(QStringLiteral("statusbar"));
  status->setFixedHeight(kStatusBarHeight);
  status->setSizeGripEnabled(false);
  // The idle text comes back whenever a fly-by text goes.
  connect(status, &QStatusBar::messageChanged, status, [status](const QString& text) {
    // showMessage emits messageChanged again from inside this handler. The second call carries the
    // idle text, which is not empty, so the recursion stops there.
    if (text.isEmpty()) status->showMessage(Latin1(kString57345));
  });
  status->showMessage(Latin1(kString57345));

  setFixedSize(kWidth, kToolBarHeight + kStatusBarHeight);
  setWindowTitle(Latin1(kProgramTitle));
}

// Answers null for an id that has no button. OnToggleOnTop uses the result unchecked, so the
// on-top command has to stay in the button table.
QAction* CMainFrame::Command(int id) const {
  for (const auto& [commandId, action] : commands_)
    if (commandId == id) return action;
  return nullptr;
}

void CMainFrame::OnCommand(int id) {
  switch (id) {
    case kCmdTraceOptions: app_.OnTraceOptions(); break;
    case kCmdTestEnvironment: app_.OnTestEnvironment(); break;
    case kCmdHelpIndex: app_.OnHelpIndex(); break;
    case kCmdAbout: app_.OnAppAbout(); break;
    default: break;
  }
}

void CMainFrame::OnToggleOnTop() { SetTopmost(Command(kCmdToggleOnTop)->isChecked()); }

void CMainFrame::SetTopmost(bool topmost) {
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost) return;
  // Changing a window flag gives the window a new native window: it is shown again where it was.
  QPoint place = pos();
  // Read before the flag changes, because setWindowFlag hides the window.
  bool minimized = isMinimized();
  setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
  move(place);
  if (minimized)
    showMinimized();
  else
    show();
}

void CMainFrame::BringToFront() {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  // An open modal dialog blocks input to the frame, so it is raised last and ends up in front with
  // the focus.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
    modal->raise();
    modal->activateWindow();
  }
}

void CMainFrame::Attach(CWindowPresence& presence) {
  presence_ = &presence;
  // The queued call lets onPending return at once and runs TakeRequests later, in the frame's own
  // thread. The callback and the notifiers use both objects, so neither may be used through them
  // after the other has gone.
  presence.onPending = [this] { QMetaObject::invokeMethod(this, [this] { TakeRequests(); }, Qt::QueuedConnection); };
  for (int fd : presence.Fds()) {
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this] {
      presence_->Service();
      TakeRequests();
    });
    notifiers_.push_back(std::move(notifier));
  }
}

void CMainFrame::TakeRequests() {
  if (!presence_) return;
  if (presence_->TakeActivateRequest()) BringToFront();
  if (presence_->TakeCloseRequest()) CloseOnRequest();
}

void CMainFrame::CloseOnRequest() {
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
    modal->close();
    // Closing a modal window only ends its nested event loop, and the code that opened it must
    // still return. The frame therefore looks again after 20 ms: with a box over a dialog, the
    // first pass closes the box, the second the dialog, the third the frame. A window that stays
    // open is simply tried again.
    QTimer::singleShot(20, this, [this] { CloseOnRequest(); });
    return;
  }
  close();
}

}  // namespace settings
