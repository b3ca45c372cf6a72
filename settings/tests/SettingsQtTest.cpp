// The settings program's windows under Qt's offscreen platform: the main window with its toolbar
// and status bar, and the options, connection-test and About dialogs opened from the toolbar as
// real windows. Screenshots land in build/screenshots.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <future>

#include "settings/AboutDialog.h"
#include "settings/SettingsStrings.h"
#include "settings/TestDialog.h"
#include "settings/TraceOptionsDialog.h"
#include "settings/qt/MainFrame.h"
#include "settings/tests/SettingsFixture.h"
#include "ui/DialogView.h"
#include "ui/Dialogs.h"
#include "ui/Script.h"

namespace settingstest {
namespace {

using namespace settings;

// Dialog controls carry the object name "control-" followed by their id, so id 1002 is found as
// "control-1002". The result is null when no child has both that name and the type T.
template <class T>
T* Child(QWidget* dialog, int id) {
  return dialog->findChild<T*>(QStringLiteral("control-%1").arg(id));
}

// The directory is created first, since saving an image does not create missing folders.
std::filesystem::path Screenshot(const std::string& name) {
  std::filesystem::path png = std::filesystem::path(DVODBC_SCREENSHOT_DIR) / name;
  std::filesystem::create_directories(png.parent_path());
  return png;
}

// Qt allows one QApplication per process, so the suite shares one, while each test gets its own
// configuration, CSettingsApp and main window.
class SettingsQtTest : public SettingsTest {
 protected:
  // The platform variable has to be set before QApplication is constructed, because the
  // constructor picks the platform plugin.
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv for as long as it lives, so they must outlast
    // this function and are static.
    static int argc = 1;
    static char name[] = "tarvo32";
    static char* argv[] = {name, nullptr};
    qt_ = new QApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete qt_;
    qt_ = nullptr;
  }

  // The order matters: the base class creates the configuration that AddDataSource writes to, and
  // the ini file must be in place before InitInstance reads it and publishes the areas.
  void SetUp() override {
    SettingsTest::SetUp();
    AddDataSource("Sales");
    AddDataSource("Stock", {{"APPCRouter", "2 - Client Access"}});
    WriteVq400Ini("[GlobalTraceSection]\nGlobalTrace=1\n[Sales]\nTraceFlag=1\nSQLFetch=1\n");
    app_.SetFrameFactory([](CSettingsApp& app) { return CMainFrame::Create(app); });
    ASSERT_TRUE(app_.InitInstance());
    // The application holds the window that the factory returned; frame_ is a plain pointer into
    // it and must not be used after ExitInstance.
    frame_ = dynamic_cast<CMainFrame*>(app_.MainFrame());
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override {
    // The hook is removed here too, so none stays installed for the next test if this one ended
    // early.
    ui::SetDialogShownHook(nullptr);
    app_.ExitInstance();
  }

  // Runs a toolbar command; the hook plays the dialog it opens.
  void Command(int id, std::function<void(HWND, QDialog*)> play) {
    bool shown = false;
    // The lambda captures locals by reference. That works because trigger() below does not return
    // until the dialog has closed, and the hook is removed right after it.
    ui::SetDialogShownHook([&](HWND d) {
      shown = true;
      auto* dialog = static_cast<QDialog*>(ui::NativeWindow(d));
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(dialog->isVisible());
      play(d, dialog);
    });
    frame_->Command(id)->trigger();
    ui::SetDialogShownHook(nullptr);
    // The checks in play run only if a dialog appears, so without this flag a command that opens
    // nothing would pass.
    EXPECT_TRUE(shown) << id;
  }

  static QApplication* qt_;
  CSettingsApp app_;
  CMainFrame* frame_ = nullptr;
};

QApplication* SettingsQtTest::qt_ = nullptr;

TEST_F(SettingsQtTest, TheMainWindowIsANarrowFrameWithItsToolbarAtTheTopRight) {
  EXPECT_TRUE(frame_->isVisible());
  EXPECT_EQ(frame_->windowTitle(), "Tarvo");
  // The height is just toolbar plus status bar: the frame has no client area between them.
  EXPECT_EQ(frame_->size(), QSize(CMainFrame::kWidth, CMainFrame::kToolBarHeight + CMainFrame::kStatusBarHeight));
  EXPECT_FALSE(frame_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(frame_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  QRect desk = frame_->screen()->availableGeometry();
  EXPECT_EQ(frame_->frameGeometry().right(), desk.right());
  EXPECT_EQ(frame_->frameGeometry().top(), desk.top());

  auto* toolBar = frame_->findChild<QToolBar*>(QStringLiteral("toolbar"));
  ASSERT_NE(toolBar, nullptr);
  std::vector<std::string> items;
  for (QAction* a : toolBar->actions())
    items.push_back(a->isSeparator() ? "|" : a->objectName().toStdString() + " " + a->statusTip().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"|", "command-32782 Debug and Trace setting", "|",
                                             "command-32783 Test Environment", "|", "command-32779 Help", "|",
                                             "command-32780 About Box", "|", "command-32785 Set/Reset OnTop Property"}));
  EXPECT_TRUE(frame_->Command(kCmdToggleOnTop)->isCheckable());
  EXPECT_FALSE(frame_->Command(kCmdTraceOptions)->isCheckable());
  EXPECT_EQ(frame_->statusBar()->currentMessage(), "Ready");
  // A fly-by text and back.
  frame_->statusBar()->showMessage("Test Environment");
  frame_->statusBar()->clearMessage();
  EXPECT_EQ(frame_->statusBar()->currentMessage(), "Ready");

  EXPECT_TRUE(frame_->grab().save(QString::fromStdString(Screenshot("tarvo-main-window.png").string()), "PNG"));

  // The start-up published the switches and kept the driver loaded.
  EXPECT_TRUE(app_.DriverLoaded());
  CAreaReader areas;
  EXPECT_EQ(areas.RecordNames(), (std::vector<std::string>{"Sales", "Stock"}));
  // The ini file turns GlobalTrace on but names no global trace file, so the on state is published
  // without the selected state. Stock has no section in the ini file and still gets a record.
  EXPECT_EQ(areas.GlobalFlags(), exchange::kGlobalTracingOn);
}

TEST_F(SettingsQtTest, TheOnTopButtonChangesOnlyTheStackingOfTheWindow) {
  QRect before = frame_->geometry();
  QAction* onTop = frame_->Command(kCmdToggleOnTop);
  onTop->trigger();
  EXPECT_TRUE(onTop->isChecked());
  EXPECT_TRUE(frame_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Changing the flags of a visible window with Qt's setWindowFlags hides it until it is shown
  // again. Visibility and geometry are therefore checked after each switch, as a window shown
  // again could also have moved.
  EXPECT_TRUE(frame_->isVisible());
  EXPECT_EQ(frame_->geometry(), before);
  onTop->trigger();
  EXPECT_FALSE(frame_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(frame_->isVisible());
  EXPECT_EQ(frame_->geometry(), before);
}

TEST_F(SettingsQtTest, TheOptionsDialogOpensAsARealWindowAndSaves) {
  Command(kCmdTraceOptions, [](HWND d, QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Debug/Trace Options");
    auto* sources = Child<QListWidget>(dialog, kDataSourceList);
    ASSERT_NE(sources, nullptr);
    ASSERT_EQ(sources->count(), 2);
    EXPECT_EQ(Child<QListWidget>(dialog, kFunctionList)->count(), 50);
    EXPECT_EQ(Child<QListWidget>(dialog, kFunctionList)->selectionMode(), QAbstractItemView::MultiSelection);
    // The per-source trace box stays disabled until a source has been loaded, whereas the general
    // on/off box already shows GlobalTrace=1 from the ini file.
    EXPECT_FALSE(Child<QCheckBox>(dialog, kSourceTraceCheck)->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>(dialog, kTraceOnOffCheck)->isChecked());

    // A double-click on Sales loads its trace.
    QListWidgetItem* sales = sources->item(0);
    ASSERT_EQ(sales->text(), "Sales");
    sources->setCurrentItem(sales);
    // Emitting the signal stands in for a real double-click, and the current item is set first, as
    // a user's click would have done.
    Q_EMIT sources->itemDoubleClicked(sales);
    auto* sourceTrace = Child<QCheckBox>(dialog, kSourceTraceCheck);
    EXPECT_TRUE(sourceTrace->isEnabled());
    EXPECT_TRUE(sourceTrace->isChecked());
    // The one selected entry comes from SQLFetch=1 in the Sales section.
    EXPECT_EQ(Child<QListWidget>(dialog, kFunctionList)->selectedItems().size(), 1);
    QTest::mouseClick(Child<QCheckBox>(dialog, kDebugOnOffCheck), Qt::LeftButton);
    QTest::mouseClick(Child<QCheckBox>(dialog, 1002), Qt::LeftButton);  // SELECT

    // The picture has to be taken before the OK click, which closes the dialog and lets Command
    // return.
    EXPECT_TRUE(ui::SaveWindowImage(d, Screenshot("tarvo-dialog-103.png").string()));
    QTest::mouseClick(Child<QPushButton>(dialog, IDOK), Qt::LeftButton);
  });
  EXPECT_EQ(IniValue("Sales", "DebugFlag"), "1");
  EXPECT_EQ(IniValue("Sales", "Select"), "1");
  // Saving must reach both places: the ini file for the next start and the exchange area for
  // drivers already running.
  CAreaReader areas;
  EXPECT_EQ(areas.Find("Sales")->debugMask, exchange::kDebugSelect);
  EXPECT_EQ(areas.Find("Sales")->debugFlags, exchange::kDebugOn);
}

TEST_F(SettingsQtTest, TheConnectionTestAndAboutDialogsOpenAsRealWindows) {
  Command(kCmdTestEnvironment, [](HWND d, QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "Tarvo Test");
    auto* password = Child<QLineEdit>(dialog, kTestPasswordEdit);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    auto* log = Child<QPlainTextEdit>(dialog, kTestLogEdit);
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(log->isEnabled());
    QTest::keyClicks(Child<QLineEdit>(dialog, kTestUserEdit), "someone");
    // The second source's router type is one the test does not serve: the log says so.
    auto* sources = Child<QComboBox>(dialog, kTestDataSourceCombo);
    ASSERT_EQ(sources->count(), 2);
    sources->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt reserves for choices made by the user, so
    // the test emits it itself.
    Q_EMIT sources->activated(1);
    QTest::mouseClick(Child<QPushButton>(dialog, kStartTestButton), Qt::LeftButton);
    EXPECT_TRUE(log->isEnabled());
    EXPECT_EQ(log->toPlainText().toStdString(), "ROUTER TYPE = \n\nRouter unknown \n");
    // After a run the start button is disabled and saving the log becomes possible.
    EXPECT_FALSE(Child<QPushButton>(dialog, kStartTestButton)->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(dialog, kSaveOnFileButton)->isEnabled());
    EXPECT_TRUE(ui::SaveWindowImage(d, Screenshot("tarvo-dialog-101.png").string()));
    QTest::mouseClick(Child<QPushButton>(dialog, kTestCloseButton), Qt::LeftButton);
  });
  Command(kCmdAbout, [](HWND d, QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "About Tarvo");
    EXPECT_TRUE(ui::SaveWindowImage(d, Screenshot("tarvo-dialog-100.png").string()));
    QTest::mouseClick(Child<QPushButton>(dialog, IDOK), Qt::LeftButton);
  });
  for (const char* png : {"tarvo-dialog-101.png", "tarvo-dialog-100.png"})
    EXPECT_GT(std::filesystem::file_size(Screenshot(png)), 1000u) << png;
}

TEST_F(SettingsQtTest, HelpOpensTheIndexOfTheProgramsHelpFile) {
  ui::ActiveScript script{ui::UserScript()};
  // The action is triggered directly because the Command helper would fail without a dialog. The
  // help call is read back from the script's record instead.
  frame_->Command(kCmdHelpIndex)->trigger();
  ui::ScriptRecord record = script.Record();
  ASSERT_EQ(record.helpCalls.size(), 1u);
  // Only the end of the path is compared, since the directory depends on where the program lives.
  EXPECT_TRUE(record.helpCalls[0].file.ends_with("/TARVO32.HLP")) << record.helpCalls[0].file;
  EXPECT_EQ(record.helpCalls[0].command, HELP_INDEX);
  EXPECT_EQ(record.helpCalls[0].data, 0u);
  EXPECT_EQ(record.helpCalls[0].owner, ui::OwnerKind::Foreign);
}

TEST_F(SettingsQtTest, ACloseRequestEndsAnOpenDialogAndThenTheProgram) {
  // The driver asks from another process; here another thread asks while the dialog waits.
  std::future<bool> asked;
  // The hook returns without clicking anything, so the dialog goes on waiting until the close
  // request arrives. The future lives outside the hook because one from std::async blocks in its
  // destructor, which would hold up the dialog until the request was posted.
  Command(kCmdTraceOptions, [&](HWND, QDialog*) {
    asked = std::async(std::launch::async, [] { return platform::PostCloseToWindow(names::kSettingsWindowTitle); });
  });
  ASSERT_TRUE(asked.valid());
  EXPECT_TRUE(asked.get());
  // The dialog ended as its Cancel: nothing was saved.
  EXPECT_EQ(IniValue("Sales", "DebugFlag"), std::nullopt);
  // The window closes through the event loop, so the test keeps it running for up to 100 rounds of
  // 10 ms.
  for (int i = 0; i < 100 && frame_->isVisible(); ++i) QTest::qWait(10);
  EXPECT_FALSE(frame_->isVisible());
}

TEST_F(SettingsQtTest, ASecondStartBringsTheFirstOneToTheFront) {
  frame_->showMinimized();
  // The second start runs in its own thread so that this one can keep processing events, which the
  // first window needs to answer it. Waiting on the future alone would leave the window
  // unresponsive.
  std::future<bool> second = std::async(std::launch::async, [] {
    CSettingsApp another;
    another.SetFrameFactory([](CSettingsApp&) -> std::unique_ptr<CFrameWindow> {
      ADD_FAILURE() << "a second start creates no window";
      return nullptr;
    });
    return another.InitInstance();
  });
  while (second.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) QApplication::processEvents();
  // InitInstance returns false to say that this start should end without running, and the factory
  // above must not have been called.
  EXPECT_FALSE(second.get());
  // Restoring the window may take effect after the second start has returned, so the check waits
  // for up to about a second.
  for (int i = 0; i < 100 && frame_->isMinimized(); ++i) QTest::qWait(10);
  EXPECT_FALSE(frame_->isMinimized());
}

}  // namespace
}  // namespace settingstest
