// The Qt backend under Qt's offscreen platform: the plugin builds real widgets from a template,
// the user's input on them reaches the dialog procedure, the program's changes reach them, and
// message boxes are real ones.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "ui/Dialogs.h"
#include "ui/DialogView.h"

using namespace ui;

namespace {

// Opens a small dialog through DialogBoxParam and plays its user from the shown hook, which runs
// inside the modal loop and has to end the dialog before the call can return. TestProc stands for
// the program: it fills lists, enables OK and asks a question, and leaves its traces in
// g_dropDowns and g_answer for the hook to check. One test brings its own QApplication and the
// other relies on having none, so the first one's must be gone before the second starts.
enum : int { kName = 10, kHosts = 20, kSources = 30, kActive = 40, kAsk = 50 };

// The sizes are dialog units. The label stands directly before the edit, and the list box carries
// LBS_NOTIFY, without which it would send no notifications.
DialogTemplate TestDialog() {
  DialogTemplate t;
  t.id = 100;
  t.caption = "Qt Test Dialog";
  t.cx = 200;
  t.cy = 120;
  t.controls = {
      {ControlKind::Label, -1, "&Name", {5, 7, 40, 8}, 0},
      {ControlKind::Edit, kName, "", {50, 5, 100, 12}, 0},
      {ControlKind::ComboBox, kHosts, "", {50, 22, 100, 60}, CBS_DROPDOWN},
      {ControlKind::ListBox, kSources, "", {5, 40, 80, 40}, LBS_NOTIFY | LBS_SORT},
      {ControlKind::CheckBox, kActive, "&Active", {95, 40, 60, 10}, 0},
      {ControlKind::Button, IDOK, "OK", {5, 100, 40, 14}, BS_DEFPUSHBUTTON},
      {ControlKind::Button, IDCANCEL, "Cancel", {50, 100, 40, 14}, 0},
      {ControlKind::Button, kAsk, "&Ask", {95, 100, 40, 14}, 0},
  };
  return t;
}

int g_dropDowns = 0;
int g_answer = 0;

BOOL TestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // Added in reverse order on purpose: the sorted style has to put "Alpha" at 0 and "beta" at 1,
    // whatever the case of the letters.
    for (const char* s : {"beta", "Alpha"}) SendDlgItemMessage(dialog, kSources, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SetDlgItemText(dialog, kName, "");  // EN_CHANGE: OK starts disabled
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  unsigned id = LOWORD(wParam);
  unsigned code = HIWORD(wParam);
  if (id == IDOK || id == IDCANCEL) {
    EndDialog(dialog, static_cast<INT_PTR>(id));
  } else if (id == kHosts && code == CBN_DROPDOWN) {
    ++g_dropDowns;
    // Filled only while empty, so dropping the list down again adds no duplicates.
    if (SendDlgItemMessage(dialog, kHosts, CB_GETCOUNT, 0, 0) == 0)
      for (const char* s : {"SYSA", "SYSB"}) SendDlgItemMessage(dialog, kHosts, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  } else if (id == kName && code == EN_CHANGE) {
    // The program's own change travels back to the widgets.
    EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLength(GetDlgItem(dialog, kName)) > 0);
  } else if (id == kAsk) {
    // Blocks until the box is answered, so g_answer is set by the time the click on the Ask button
    // returns.
    g_answer = MessageBox(dialog, "Proceed?", "Question", MB_YESNO | MB_ICONQUESTION);
  }
  return TRUE;
}

// Relies on the object names the backend gives: id 10 is "control-10". The result is null when the
// name is missing or the widget is of another type.
template <class T>
T* Child(QWidget* dialog, int id) {
  return dialog->findChild<T*>(QStringLiteral("control-%1").arg(id));
}

class QtBackendTest : public testing::Test {
 protected:
  // Qt reads the platform name when a QApplication is constructed, so the variable has to be set
  // before either test gets one.
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("DVODBC_UI_SCRIPT");
    g_dropDowns = 0;
    g_answer = 0;
  }
  // The hook may hold references to a test's locals, so it must not outlive the test.
  void TearDown() override { SetDialogShownHook(nullptr); }
};

TEST_F(QtBackendTest, RealWidgetsCarryTheUsersInputToTheProcedure) {
  int argc = 1;
  char name[] = "qt-test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);  // the application's own: the layer must use it
  bool hookRan = false;
  SetDialogShownHook([&](HWND d) {
    hookRan = true;
    auto* dialog = static_cast<QDialog*>(NativeWindow(d));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Qt Test Dialog");
    EXPECT_EQ(QApplication::instance(), &app);

    auto* edit = Child<QLineEdit>(dialog, kName);
    auto* ok = Child<QPushButton>(dialog, IDOK);
    ASSERT_TRUE(edit && ok);
    // The empty text set in WM_INITDIALOG sent EN_CHANGE, and a length of 0 disabled the button.
    EXPECT_FALSE(ok->isEnabled()) << "disabled after the initial empty text";
    // Each key goes through textEdited and UserTyped to EN_CHANGE, where the procedure enables OK;
    // that change then travels back to the button through Sync.
    QTest::keyClicks(edit, "hello");
    EXPECT_EQ(GetDlgItemString(d, kName), "hello");
    EXPECT_TRUE(ok->isEnabled());

    SetDlgItemText(d, kName, "set by the program");
    EXPECT_EQ(edit->text(), "set by the program");

    auto* combo = Child<QComboBox>(dialog, kHosts);
    ASSERT_NE(combo, nullptr);
    // showPopup is virtual, so this runs the backend's override and sends CBN_DROPDOWN. The
    // procedure fills the box during the call, hence the two items below.
    combo->showPopup();
    combo->hidePopup();
    EXPECT_EQ(g_dropDowns, 1);
    ASSERT_EQ(combo->count(), 2);
    combo->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal of a user's choice is raised by hand.
    Q_EMIT combo->activated(1);
    EXPECT_EQ(GetDlgItemString(d, kHosts), "SYSB");

    auto* list = Child<QListWidget>(dialog, kSources);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->item(0)->text(), "Alpha");  // sorted by the model
    // Called outside Sync, so the backend takes the selection signal for the user's and passes row
    // 1 to the model.
    list->setCurrentRow(1);
    EXPECT_EQ(SendDlgItemMessage(d, kSources, LB_GETCURSEL, 0, 0), 1);

    auto* check = Child<QCheckBox>(dialog, kActive);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(IsDlgButtonChecked(d, kActive), BST_CHECKED);

    // A real message box, answered by a click on its Yes button.
    QTimer::singleShot(0, [] {
      // Runs in the message box's own event loop. The timer is queued before the Ask button is
      // clicked, because that click does not return until the box is closed.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), "Proceed?");
      QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    QTest::mouseClick(Child<QPushButton>(dialog, kAsk), Qt::LeftButton);
    EXPECT_EQ(g_answer, IDYES);

    std::filesystem::path png = std::filesystem::path(DVODBC_SCREENSHOT_DIR) / "qt-test-dialog.png";
    std::filesystem::create_directories(png.parent_path());
    EXPECT_TRUE(SaveWindowImage(d, png.string()));
    // A file of more than 1000 bytes shows that something was written, not what the picture looks
    // like.
    EXPECT_GT(std::filesystem::file_size(png), 1000u);

    // The wait cursor around host calls.
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Putting the earlier cursor back pops the single override, so none is left.
    SetCursor(previous);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A real save-as dialog, owned by this one.
    std::string chosen = (std::filesystem::path(DVODBC_SCREENSHOT_DIR) / "saved-by-qt-test.txt").string();
    QTimer::singleShot(0, [&] {
      auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(files, nullptr);
      EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
      files->selectFile(QString::fromStdString(chosen));
      // accept is protected in QFileDialog, so it is called by name through the meta-object.
      QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
    });
    SaveFileRequest request;
    request.initialName = "TEST.TXT";
    request.filter = "Text (*.TXT)| *.txt | All (*.*)| *.* ||";
    // With no file of that name left from an earlier run, there is nothing to confirm overwriting.
    std::filesystem::remove(chosen);
    EXPECT_EQ(GetSaveFileName(d, request), chosen);

    // Ends the dialog with IDOK, which DialogBoxParam returns below. OK is still enabled because
    // the name is not empty.
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  EXPECT_EQ(DialogBoxParam(TestDialog(), nullptr, TestProc, 0), IDOK);
  EXPECT_TRUE(hookRan);
}

TEST_F(QtBackendTest, WithoutAnApplicationTheLayerMakesOne) {
  // Holds only if the test program itself creates no application; the one in the test above is a
  // local and is gone by now.
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  SetDialogShownHook([](HWND d) {
    EXPECT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    auto* dialog = static_cast<QDialog*>(NativeWindow(d));
    // Escape is the Cancel command.
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  // The key reaches reject, which sends IDCANCEL as a command, and the procedure ends the dialog
  // with that id.
  EXPECT_EQ(DialogBoxParam(TestDialog(), nullptr, TestProc, 0), IDCANCEL);
}

}  // namespace
