// The debug dialog as a real window under Qt's offscreen platform: its header in bold, the
// statement in a multi-line edit, "Proceed (unmodified)" the default button; what the user types
// on several lines comes back on one. A screenshot of the dialog is kept in build/screenshots.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver/engine/DebugDialog.h"
#include "ui/DialogView.h"
#include "ui/Dialogs.h"

namespace {

namespace dd = debugdialog;

template <class T>
T* Child(QWidget* dialog, int id) {
  return dialog->findChild<T*>(QStringLiteral("control-%1").arg(id));
}

class DebugDialogQtTest : public testing::Test {
 protected:
  void SetUp() override { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }
  void TearDown() override { ui::SetDialogShownHook(nullptr); }
};

TEST_F(DebugDialogQtTest, TheDialogShowsTheStatementAndReturnsTheEditOnOneLine) {
  const std::string header =
      "DataSource:  HOSTDSN\r\nFunction      :  SQLExecute/SQLExecuteDirect\r\nQuery Type:  DRDA - Read Only";
  std::string text = " SELECT CUSNUM, LSTNAM FROM QIWS.QCUSTCDT WHERE CUSNUM > 0";
  QDialog* shown = nullptr;
  ui::SetDialogShownHook([&](HWND d) {
    QDialog* dialog = shown = static_cast<QDialog*>(ui::NativeWindow(d));
    ASSERT_TRUE(dialog != nullptr && dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "DV/ODBC Debug");
    auto* label = Child<QLabel>(dialog, dd::kHeaderText);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->font().bold());
    EXPECT_TRUE(label->text().contains("Query Type:  DRDA - Read Only"));
    auto* edit = Child<QPlainTextEdit>(dialog, dd::kTextEdit);
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(edit->toPlainText().toStdString(), text);
    auto* unmodified = Child<QPushButton>(dialog, IDCANCEL);
    auto* modified = Child<QPushButton>(dialog, IDOK);
    ASSERT_NE(unmodified, nullptr);
    ASSERT_NE(modified, nullptr);
    EXPECT_EQ(unmodified->text().toStdString(), "Proceed (unmodified)");
    EXPECT_EQ(modified->text().toStdString(), "Proceed (modified)");
    EXPECT_TRUE(unmodified->isDefault());

    std::filesystem::path png = std::filesystem::path(DVODBC_SCREENSHOT_DIR) / "debug-dialog-113.png";
    std::filesystem::create_directories(png.parent_path());
    EXPECT_TRUE(ui::SaveWindowImage(d, png.string()));
    EXPECT_GT(std::filesystem::file_size(png), 2000u);

    // The Enter key makes a new line in the edit, it does not press the default button.
    edit->selectAll();
    QTest::keyClicks(edit, "SELECT LSTNAM");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "FROM QIWS.QCUSTCDT");
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(modified, Qt::LeftButton);
  });
  CDebugDialog dialog(text, header, ui::GetDesktopWindow(), true, true, false);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_NE(shown, nullptr);
  EXPECT_TRUE(dialog.Modified());
  // The edit's line break is a CR LF, each a blank.
  EXPECT_EQ(text, "SELECT LSTNAM  FROM QIWS.QCUSTCDT");
}

}  // namespace
