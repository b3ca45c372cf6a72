// The setup dialog as a real window under Qt's offscreen platform: every control of DIALOG 901 is
// there, a user fills it in and confirms it, and a screenshot of it is kept in build/screenshots.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "setup/SetupDialog.h"
#include "setup/tests/SetupFixture.h"
#include "ui/Dialogs.h"
#include "ui/DialogView.h"

namespace setuptest {
namespace {

using namespace setup;

// Drives the dialog from inside the installer call that opens it. Each test first registers a
// hook, then calls Config; the hook runs while the dialog is up, works its widgets with Qt's test
// events and ends it with OK or Cancel, which lets Config return. The checks after Config then
// cover its result and the user's odbc.ini. The parent handle is non-null because, by ODBC
// convention, a null window asks for no dialog.
const HWND kParent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10));

// Looks a widget up by its object name, so id 1 is "control-1". The result is null when no such
// widget exists or it is not a T.
template <class T>
T* Child(QWidget* dialog, int id) {
  return dialog->findChild<T*>(QStringLiteral("control-%1").arg(id));
}

class SetupQtTest : public SetupTest {
 protected:
  // The base SetUp runs first because it unsets QT_QPA_PLATFORM; the other order would lose the
  // offscreen setting.
  void SetUp() override {
    SetupTest::SetUp();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // DVODBC_WINDIR must already be set in the environment. The two systems written here are what
    // the host list is expected to offer, in this order.
    std::ofstream(std::filesystem::path(std::getenv("DVODBC_WINDIR")) / "APPC.INI", std::ios::trunc)
        << "[Systems]\nSYSA=127.0.0.1:4460\nSYSB=127.0.0.1:4461\n";
  }
  // The hooks capture locals of their test by reference, so none may stay registered once the test
  // is over.
  void TearDown() override { ui::SetDialogShownHook(nullptr); }
};

TEST_F(SetupQtTest, TheSetupDialogOpensAsARealWindowAndIsFilledIn) {
  // Proves that the hook ran; without it the expectations inside could be skipped unnoticed.
  bool shown = false;
  ui::SetDialogShownHook([&](HWND d) {
    shown = true;
    auto* dialog = static_cast<QDialog*>(ui::NativeWindow(d));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "DV/ODBC R/O Setup");

    // Every control of the template, as the widget of its kind, with its text.
    for (const auto& c : SetupDialogTemplate().controls) {
      if (c.id < 0) continue;
      QWidget* w = Child<QWidget>(dialog, c.id);
      ASSERT_NE(w, nullptr) << c.id;
      EXPECT_TRUE(w->isVisible()) << c.id;
      switch (c.kind) {
        case ui::ControlKind::Label: EXPECT_EQ(qobject_cast<QLabel*>(w)->text().toStdString(), c.text); break;
        case ui::ControlKind::Edit: EXPECT_NE(qobject_cast<QLineEdit*>(w), nullptr) << c.id; break;
        case ui::ControlKind::ComboBox: EXPECT_TRUE(qobject_cast<QComboBox*>(w)->isEditable()) << c.id; break;
        case ui::ControlKind::CheckBox: EXPECT_EQ(qobject_cast<QCheckBox*>(w)->text().toStdString(), c.text); break;
        case ui::ControlKind::Button: EXPECT_EQ(qobject_cast<QPushButton*>(w)->text().toStdString(), c.text); break;
        default: break;
      }
    }
    auto* ok = Child<QPushButton>(dialog, IDOK);
    // OK starts disabled while the data source name is empty, and typing the name alone enables it
    // below.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(Child<QLineEdit>(dialog, kNameEdit)->maxLength(), 32);
    EXPECT_EQ(Child<QLineEdit>(dialog, kRdbNameEdit)->maxLength(), 18);
    EXPECT_EQ(Child<QComboBox>(dialog, kCodePageCombo)->count(), 9);

    QTest::keyClicks(Child<QLineEdit>(dialog, kNameEdit), "QTSAMPLE");
    EXPECT_TRUE(ok->isEnabled());
    QTest::keyClicks(Child<QLineEdit>(dialog, kDescriptionEdit), "Made in a real window");
    QTest::keyClicks(Child<QLineEdit>(dialog, kLibraryEdit), "QGPL,QIWS");
    QTest::keyClicks(Child<QLineEdit>(dialog, kRdbNameEdit), "RDB1");

    auto* hosts = Child<QComboBox>(dialog, kHostSystemCombo);
    hosts->showPopup();  // the first drop-down fills the list from the router
    hosts->hidePopup();
    ASSERT_EQ(hosts->count(), 2);
    // Qt emits activated for a user's choice, not for setCurrentIndex, so the signal is sent by
    // hand. Index 1 is SYSB, the Server value expected at the end.
    hosts->setCurrentIndex(1);
    Q_EMIT hosts->activated(1);

    auto* pages = Child<QComboBox>(dialog, kCodePageCombo);
    // Same two steps as for the host; the second entry is the one stored as CodePage 273.
    pages->setCurrentIndex(1);
    Q_EMIT pages->activated(1);
    QTest::mouseClick(Child<QCheckBox>(dialog, kTarvoCheck), Qt::LeftButton);

    std::filesystem::path png = std::filesystem::path(DVODBC_SCREENSHOT_DIR) / "setup-dialog-901.png";
    std::filesystem::create_directories(png.parent_path());
    // The picture is taken before OK is clicked, while the dialog is still open.
    EXPECT_TRUE(ui::SaveWindowImage(d, png.string()));
    EXPECT_GT(std::filesystem::file_size(png), 2000u);

    QTest::mouseClick(ok, Qt::LeftButton);
  });
  ASSERT_TRUE(Config(kParent, ODBC_ADD_DSN, Attributes({})));
  EXPECT_TRUE(shown);
  // Compares the whole section, so an extra key fails the test as much as a missing or wrong one.
  EXPECT_EQ(User().KeysOf("QTSAMPLE"), (Keys{{"Driver", kDriverName},
                                             {"Description", "Made in a real window"},
                                             {"Server", "SYSB"},
                                             {"Database", "QGPL,QIWS"},
                                             {"SelectQueryType", "0 - Automatic"},
                                             {"ReadOnly", "1 - Read Only"},
                                             {"RDBName", "RDB1"},
                                             {"APPCRouter", "1 - DV/Router"},
                                             {"CodePage", "273"},
                                             {"SDK", "1 - SDK Active"}}));
}

TEST_F(SetupQtTest, AMissingRdbNameShowsARealMessageBox) {
  ui::SetDialogShownHook([&](HWND d) {
    auto* dialog = static_cast<QDialog*>(ui::NativeWindow(d));
    QTest::keyClicks(Child<QLineEdit>(dialog, kNameEdit), "NORDB");
    bool boxSeen = false;
    // Queued before the click on OK, because that click does not return while the message box is
    // open. The box's own event loop fires the timer, and boxSeen is still in scope then.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      boxSeen = true;
      EXPECT_EQ(box->text(), "RDB name parameter missing!");
      EXPECT_EQ(box->windowTitle(), "ODBC Data Source Setup");
      // Closing the box lets the click on OK return.
      box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(Child<QPushButton>(dialog, IDOK), Qt::LeftButton);
    EXPECT_TRUE(boxSeen);
    EXPECT_TRUE(dialog->isVisible());  // the dialog stays open
    // Cancel ends the dialog, so Config returns FALSE, and the ini file must still have no
    // sections.
    QTest::mouseClick(Child<QPushButton>(dialog, IDCANCEL), Qt::LeftButton);
  });
  EXPECT_FALSE(Config(kParent, ODBC_ADD_DSN, Attributes({})));
  EXPECT_TRUE(User().sections.empty());
}

}  // namespace
}  // namespace setuptest
