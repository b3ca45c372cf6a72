// The connect dialog as a real window under Qt's offscreen platform: every control of DIALOG
// 101 is there, the user types into it and connects to the test host; a failed connect shows
// its box over the dialog. A screenshot of the dialog is kept in build/screenshots.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <string>

#include "driver/api/tests/InProcessDriver.h"
#include "driver/engine/ConnectDialog.h"
#include "tests/support/DriverHostFixture.h"
#include "ui/DialogView.h"
#include "ui/Dialogs.h"

namespace {

using inprocess::Diagnostic;
using inprocess::Sql;
namespace cd = connectdialog;

// A window of the application, as the owner of the dialog.
const HWND kApplicationWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10));

// Finds a control by the object name built from its dialog id, for example "control-1" for IDOK.
// The result is null when no control has that name or when it is not of type T.
template <class T>
T* Child(QWidget* dialog, int id) {
  return dialog->findChild<T*>(QStringLiteral("control-%1").arg(id));
}

// Adds an allocated but unconnected handle pair to the host fixture. The tests put their user
// actions in the dialog hook, because SQLDriverConnect does not return until the dialog has ended.
class ConnectDialogQtTest : public testsupport::CDriverHostFixture {
 protected:
  void SetUp() override {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The platform variable is set before this call because Qt reads it when the application
    // object is created.
    CDriverHostFixture::SetUp();
    // A fatal assertion in the base class returns from that function only, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(henv_, &hdbc_), SQL_SUCCESS);
  }
  void TearDown() override {
    // The hook's lambda refers to local variables of the finished test, so it is removed before
    // anything else happens.
    ui::SetDialogShownHook(nullptr);
    SQLDisconnect(hdbc_);
    SQLFreeConnect(hdbc_);
    SQLFreeEnv(henv_);
    CDriverHostFixture::TearDown();
  }
  // Passes a data source and a user but no password, and SQL_DRIVER_PROMPT asks for the dialog in
  // any case. The completed connection string comes back in out.
  SQLRETURN Prompt(std::string& out) {
    char buffer[256] = {};
    SQLSMALLINT length = 0;
    std::string in = std::string("DSN=") + kDataSource + ";UID=" + User().name;
    SQLRETURN rc = SQLDriverConnect(hdbc_, kApplicationWindow, Sql(in.c_str()), SQL_NTS,
                                    reinterpret_cast<SQLCHAR*>(buffer), sizeof buffer, &length, SQL_DRIVER_PROMPT);
    out = buffer;
    return rc;
  }

  SQLHENV henv_ = nullptr;
  SQLHDBC hdbc_ = nullptr;
};

TEST_F(ConnectDialogQtTest, TheDialogOpensAsARealWindowAndConnects) {
  bool shown = false;
  ui::SetDialogShownHook([&](HWND d) {
    shown = true;
    auto* dialog = static_cast<QDialog*>(ui::NativeWindow(d));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "DV/ODBC Driver");
    for (const auto& c : cd::ConnectDialogTemplate().controls) {
      // Controls with a negative id cannot be told apart by number, so they are left out of the
      // search.
      if (c.id < 0) continue;
      QWidget* w = Child<QWidget>(dialog, c.id);
      ASSERT_NE(w, nullptr) << c.id;
      EXPECT_TRUE(w->isVisible()) << c.id;
    }
    EXPECT_EQ(Child<QLabel>(dialog, cd::kDataSourceText)->text().toStdString(), kDataSource);
    EXPECT_EQ(Child<QLineEdit>(dialog, cd::kUserIdEdit)->text().toStdString(), User().name);
    auto* password = Child<QLineEdit>(dialog, cd::kPasswordEdit);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(password->text().isEmpty());
    auto* database = Child<QComboBox>(dialog, cd::kDatabaseCombo);
    EXPECT_TRUE(database->isEditable());
    EXPECT_EQ(database->currentText().toStdString(), "QIWS");
    auto* ok = Child<QPushButton>(dialog, IDOK);
    EXPECT_TRUE(ok->isDefault());

    QTest::keyClicks(password, QString::fromStdString(User().password));
    QTest::keyClicks(Child<QLineEdit>(dialog, cd::kApplicationNameEdit), "Qt test");

    std::filesystem::path png = std::filesystem::path(DVODBC_SCREENSHOT_DIR) / "connect-dialog-101.png";
    std::filesystem::create_directories(png.parent_path());
    EXPECT_TRUE(ui::SaveWindowImage(d, png.string()));
    // A minimum size catches an image file that was written without real content.
    EXPECT_GT(std::filesystem::file_size(png), 2000u);
    // The click must come last, since a successful connect ends the dialog and its controls.
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  std::string out;
  ASSERT_EQ(Prompt(out), SQL_SUCCESS) << Diagnostic(nullptr, hdbc_, nullptr);
  // Without this check the test could pass with none of the expectations in the hook having run.
  EXPECT_TRUE(shown);
  EXPECT_EQ(out,
            "DSN=" + std::string(kDataSource) + ";UID=" + User().name + ";PWD=" + User().password + ";DATABASE=QIWS;");
  EXPECT_EQ(Host().Log().Conversations().size(), 1u);
}

TEST_F(ConnectDialogQtTest, AFailedConnectShowsARealBoxOverTheDialog) {
  ui::SetDialogShownHook([&](HWND d) {
    auto* dialog = static_cast<QDialog*>(ui::NativeWindow(d));
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(Child<QLineEdit>(dialog, cd::kPasswordEdit), "WRONG");
    bool boxSeen = false;
    // The click below does not return while the message box is open. The timer is therefore queued
    // first and fires inside the box's own event loop, where it can inspect the box and close it.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      boxSeen = true;
      EXPECT_EQ(box->windowTitle(), "DV/ODBC_32 Driver Connection Error!");
      EXPECT_TRUE(box->text().contains("User ID or Password Invalid"));
      EXPECT_FALSE(box->text().contains("WRONG"));
      // Closing the box lets the mouseClick on the OK button return, after which boxSeen is
      // checked.
      box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(Child<QPushButton>(dialog, IDOK), Qt::LeftButton);
    EXPECT_TRUE(boxSeen);
    EXPECT_TRUE(dialog->isVisible());  // the dialog stays for another try
    QTest::mouseClick(Child<QPushButton>(dialog, IDCANCEL), Qt::LeftButton);
  });
  std::string out;
  // Cancelling is reported as SQL_NO_DATA_FOUND with no diagnostic, even though an attempt failed
  // before it; the user has already seen that error in the box.
  EXPECT_EQ(Prompt(out), SQL_NO_DATA_FOUND);
  EXPECT_EQ(Diagnostic(nullptr, hdbc_, nullptr), "");
}

}  // namespace
