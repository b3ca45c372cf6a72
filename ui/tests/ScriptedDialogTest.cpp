// The dialog layer through its scripted backend: user actions reach the dialog procedure as the
// Windows controls would send them, control messages behave as theirs, and the record keeps what
// was shown.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

#include "tests/support/TestEnvironment.h"
#include "ui/Dialogs.h"
#include "ui/Script.h"

using namespace ui;

namespace {

constexpr int kDialogId = 100;
// The numbers also appear as literals further down: the scripts written to disk say "type 10" and
// "click 50", and one expected error names "control 50 of dialog 100". Changing an id here means
// changing those texts too. The values must stay clear of IDOK (1) and IDCANCEL (2), which share
// the same dialog.
enum : int { kName = 10, kSecret = 11, kHosts = 20, kPages = 21, kSources = 30, kFunctions = 31, kActive = 40, kAsk = 50, kLog = 60 };

// Order and styles both matter to the tests. kName is the first control with WS_TABSTOP, so it is
// the one expected to hold the focus at the start. kHosts and kSources sort their items while
// kPages and kFunctions keep insertion order, which fixes the indices the tests compare.
DialogTemplate TestDialog() {
  DialogTemplate t;
  t.id = kDialogId;
  t.caption = "Test Dialog";
  t.cx = 200;
  t.cy = 150;
  t.controls = {
      {ControlKind::Label, -1, "&Name", {5, 5, 40, 8}, 0},
      {ControlKind::Edit, kName, "", {50, 5, 100, 12}, WS_TABSTOP},
      {ControlKind::Edit, kSecret, "", {50, 20, 100, 12}, ES_PASSWORD},
      {ControlKind::ComboBox, kHosts, "", {50, 35, 100, 60}, CBS_DROPDOWN | CBS_SORT},
      {ControlKind::ComboBox, kPages, "", {50, 50, 100, 60}, CBS_DROPDOWNLIST},
      {ControlKind::ListBox, kSources, "", {5, 65, 60, 40}, LBS_SORT | LBS_NOTIFY},
      {ControlKind::ListBox, kFunctions, "", {70, 65, 60, 40}, LBS_MULTIPLESEL | LBS_NOTIFY},
      {ControlKind::CheckBox, kActive, "&Active", {5, 110, 60, 10}, 0},
      {ControlKind::Edit, kLog, "", {140, 65, 55, 40}, ES_MULTILINE | ES_READONLY},
      {ControlKind::Button, IDOK, "OK", {5, 130, 40, 14}, BS_DEFPUSHBUTTON},
      {ControlKind::Button, IDCANCEL, "Cancel", {50, 130, 40, 14}, 0},
      {ControlKind::Button, kAsk, "&Ask", {95, 130, 40, 14}, 0},
  };
  return t;
}

// The defaulted comparison lets whole vectors of notifications be compared by EXPECT_EQ and
// searched by std::find.
struct Notification {
  int id;
  unsigned code;
  friend bool operator==(const Notification&, const Notification&) = default;
};

// TestProc is a plain function and can capture nothing, so a test talks to it through these
// globals. The fixture's SetUp resets them before each of its tests; a test that runs several
// dialogs has to clear the log itself between them.
std::vector<Notification> g_notifications;
std::function<void(HWND)> g_onInit;
std::function<BOOL(HWND, unsigned, unsigned)> g_onCommand;
int g_closes = 0;

// Serves every dialog in these tests, nested ones included. It fills the lists, logs each
// WM_COMMAND, and lets a test step in through g_onInit and g_onCommand before its own handling.
BOOL TestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // kPages is unsorted, so "280" stays at index 1, which the drop-down list check relies on.
      SendDlgItemMessage(dialog, kPages, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("037"));
      SendDlgItemMessage(dialog, kPages, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("280"));
      // Added out of order and in mixed case, so that the expected order alpha, Mid, Zeta can only
      // come from a sort that ignores case.
      for (const char* s : {"Zeta", "alpha", "Mid"})
        SendDlgItemMessage(dialog, kSources, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      for (const char* s : {"SQLFetch", "SQLPrepare", "SQLTables"})
        SendDlgItemMessage(dialog, kFunctions, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      // Runs after the lists are filled, so a hook can work with their items, and it may already
      // end the dialog with EndDialog.
      if (g_onInit) g_onInit(dialog);
      return TRUE;
    case WM_CLOSE:
      // FALSE leaves the message unhandled. The default handling then turns the close into an
      // IDCANCEL command, which comes back through WM_COMMAND and ends the dialog there.
      ++g_closes;
      return FALSE;
    case WM_COMMAND: {
      unsigned id = LOWORD(wParam);
      unsigned code = HIWORD(wParam);
      // Logged before anything acts on it, so the command that ends the dialog is in the log as
      // well, and so are the ones a hook swallows.
      g_notifications.push_back({static_cast<int>(id), code});
      // A hook that returns TRUE replaces the handling below; FALSE lets it go on.
      if (g_onCommand && g_onCommand(dialog, id, code)) return TRUE;
      if (id == IDOK || id == IDCANCEL) {
        EndDialog(dialog, static_cast<INT_PTR>(id));
        return TRUE;
      }
      // The hosts are filled in on the first drop-down only. The count check keeps a second drop
      // from adding both names again.
      if (id == kHosts && code == CBN_DROPDOWN &&
          SendDlgItemMessage(dialog, kHosts, CB_GETCOUNT, 0, 0) == 0) {
        for (const char* s : {"SYSB", "SYSA"})
          SendDlgItemMessage(dialog, kHosts, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      }
      if (id == kAsk) {
        // The box opens while the click is still being handled, so a script must place its Answer
        // directly after the Click that raises it.
        int answer = MessageBox(dialog, "Proceed?", "Question", MB_YESNO | MB_ICONQUESTION);
        // Anything but IDYES gives "no", including the 0 that MessageBox returns when it fails.
        // Setting the text also sends EN_CHANGE, so TestProc is entered again before this call
        // returns.
        SetDlgItemText(dialog, kName, answer == IDYES ? "yes" : "no");
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

class ScriptedDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    g_notifications.clear();
    g_onInit = nullptr;
    g_onCommand = nullptr;
    g_closes = 0;
    // With a display or a script variable inherited from the caller's environment, the tests that
    // expect no user at all would depend on the machine they run on.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", kScriptVariable}) ::unsetenv(v);
  }
  // Plays one script against one test dialog. The record is copied out while the ActiveScript
  // still exists, and it is filled even when the dialog fails with -1, so callers can look at the
  // errors of a failed run.
  static INT_PTR Run(UserScript script, ScriptRecord& record, HWND owner = nullptr) {
    ActiveScript active(std::move(script));
    INT_PTR result = DialogBoxParam(TestDialog(), owner, TestProc, 0);
    record = active.Record();
    return result;
  }
};

TEST_F(ScriptedDialogTest, UserActionsReachTheProcedureAsControlNotifications) {
  struct Case {
    const char* name;
    std::function<void(UserScript&)> act;
    std::vector<Notification> expected;
  };
  // Each expected list leaves out the final IDCANCEL, which the loop appends. The items are looked
  // up without regard to case ("mid" finds "Mid"), and a double click is expected to select first
  // and then report LBN_DBLCLK. The second Check finds the box already checked and must send
  // nothing, hence one BN_CLICKED for two calls.
  const std::vector<Case> cases = {
      {"typing in an edit", [](UserScript& s) { s.Type(kName, "abc"); }, {{kName, EN_CHANGE}}},
      {"typing in an editable combo", [](UserScript& s) { s.Type(kHosts, "SYSC"); }, {{kHosts, CBN_EDITCHANGE}}},
      {"dropping a combo down", [](UserScript& s) { s.DropDown(kHosts); }, {{kHosts, CBN_DROPDOWN}}},
      {"selecting in a combo", [](UserScript& s) { s.Select(kPages, "280"); }, {{kPages, CBN_SELCHANGE}}},
      {"selecting in a list", [](UserScript& s) { s.Select(kSources, "mid"); }, {{kSources, LBN_SELCHANGE}}},
      {"double-clicking a list item",
       [](UserScript& s) { s.DoubleClick(kSources, "Zeta"); },
       {{kSources, LBN_SELCHANGE}, {kSources, LBN_DBLCLK}}},
      {"marking in a multiple-selection list", [](UserScript& s) { s.Mark(kFunctions, "SQLTables"); }, {{kFunctions, LBN_SELCHANGE}}},
      {"checking a check box", [](UserScript& s) { s.Check(kActive, true); }, {{kActive, BN_CLICKED}}},
      {"checking a checked box changes nothing", [](UserScript& s) { s.Check(kActive).Check(kActive); }, {{kActive, BN_CLICKED}}},
      {"closing from the title bar becomes Cancel", [](UserScript& s) { s.Close(); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once per test, not per case, so the log of the previous case has to go here.
    g_notifications.clear();
    UserScript script;
    c.act(script);
    // The case name decides this: a name containing "closing" gets no extra click on Cancel,
    // because Close must end the dialog by itself. Renaming that case, or using the word in
    // another, changes what the script does.
    bool closes = std::string(c.name).find("closing") != std::string::npos;
    if (!closes) script.Click(IDCANCEL);
    ScriptRecord record;
    EXPECT_EQ(Run(std::move(script), record), IDCANCEL);
    std::vector<Notification> expected = c.expected;
    expected.push_back({IDCANCEL, BN_CLICKED});
    EXPECT_EQ(g_notifications, expected);
    // The streamed part is evaluated only when the check fails, that is when errors has at least
    // one entry, so front() is never called on an empty list.
    EXPECT_TRUE(record.errors.empty()) << record.errors.front();
    EXPECT_EQ(record.unusedActions, 0);
  }
  // Only the Close case sends WM_CLOSE. The other cases end by a click on Cancel, which arrives as
  // a command and must not count here.
  EXPECT_EQ(g_closes, 1);
}

TEST_F(ScriptedDialogTest, TheRecordKeepsWhatTheDialogShowed) {
  g_onInit = [](HWND d) {
    SetDlgItemText(d, kName, "initial");
    // The limit applies to typing, not to text set by the program: "initial" has seven characters
    // and is still whole in the atInit view, while the typed text is later cut to five.
    SendDlgItemMessage(d, kName, EM_LIMITTEXT, 5, 0);
    EnableWindow(GetDlgItem(d, kAsk), FALSE);
    CheckDlgButton(d, kActive, BST_CHECKED);
  };
  UserScript script;
  bool inspected = false;
  // Typing replaces the old text, so the result is "longe" and not a continuation of "initial".
  // DropDown has to come before the selection because kHosts is empty until then; after sorting,
  // SYSB is at index 1. SQLFetch is marked and then unmarked, which leaves only the third function
  // marked.
  script.Type(kName, "longer than five")
      .DropDown(kHosts)
      .Select(kHosts, "SYSB")
      .Mark(kFunctions, "SQLFetch")
      .Mark(kFunctions, "SQLTables")
      .Mark(kFunctions, "SQLFetch", false)
      .Inspect([&](const DialogView& v) {
        // The checks in this callback count for nothing if it is never called, so the flag is
        // tested after the run. Capturing by reference works because the callback runs inside Run,
        // while the locals are alive.
        inspected = true;
        EXPECT_EQ(v.Control(kName).text, "longe");  // the typing limit
        EXPECT_EQ(v.Control(kHosts).items, (std::vector<std::string>{"SYSA", "SYSB"}));
        EXPECT_EQ(v.Control(kHosts).text, "SYSB");
        EXPECT_EQ(v.Control(kHosts).current, 1);
        EXPECT_EQ(v.Control(kFunctions).marked, (std::vector<bool>{false, false, true}));
      })
      .Snapshot()
      .Click(kAsk)  // disabled: refused and recorded
      .Click(IDOK);
  ScriptRecord record;
  EXPECT_EQ(Run(std::move(script), record), IDOK);
  EXPECT_TRUE(inspected);
  // ASSERT rather than EXPECT, since the next line indexes the vector and must not be reached when
  // it is empty.
  ASSERT_EQ(record.dialogs.size(), 1u);
  const ShownDialog& shown = record.dialogs[0];
  EXPECT_EQ(shown.templateId, kDialogId);
  EXPECT_EQ(shown.caption, "Test Dialog");
  EXPECT_EQ(shown.result, IDOK);
  EXPECT_EQ(shown.owner, OwnerKind::None);
  // atInit is the state after WM_INITDIALOG was handled, so it shows the work of the g_onInit hook
  // but none of the user's actions.
  EXPECT_EQ(shown.atInit.Control(kName).text, "initial");
  EXPECT_EQ(shown.atInit.Control(kName).limit, 5);
  EXPECT_TRUE(shown.atInit.Control(kActive).checked);
  EXPECT_FALSE(shown.atInit.Control(kAsk).enabled);
  EXPECT_EQ(shown.atInit.focusId, kName);  // WM_INITDIALOG answered TRUE: the first tab stop
  EXPECT_EQ(shown.atInit.Control(kSources).items, (std::vector<std::string>{"alpha", "Mid", "Zeta"}));
  EXPECT_EQ(shown.snapshots.size(), 1u);
  EXPECT_EQ(shown.atEnd.Control(kHosts).text, "SYSB");
  // The refused click is the sole error, and it does not stop the script: the following click on
  // OK still ended the dialog.
  ASSERT_EQ(record.errors.size(), 1u);
  EXPECT_NE(record.errors[0].find("control 50 of dialog 100 is disabled"), std::string::npos) << record.errors[0];
}

TEST_F(ScriptedDialogTest, ARecordFileNeverHoldsAPasswordInClear) {
  UserScript script;
  script.Type(kSecret, "s3cr3t").Click(IDOK);
  ScriptRecord record;
  EXPECT_EQ(Run(std::move(script), record), IDOK);
  // In the process the dialog's owner sees what was typed; the record written to disk does not.
  EXPECT_EQ(record.dialogs.at(0).atEnd.Control(kSecret).text, "s3cr3t");
  std::string file = FormatRecord(record);
  // Both checks are needed: the first shows the typed text is absent, the second that the field is
  // still written, as a mask, instead of being dropped.
  EXPECT_EQ(file.find("s3cr3t"), std::string::npos) << file;
  EXPECT_NE(file.find("\"******\""), std::string::npos) << file;
}

TEST_F(ScriptedDialogTest, ControlMessagesBehaveAsTheWindowsControls) {
  // All the checks run inside WM_INITDIALOG, where the controls exist and no scripted action has
  // been taken. If the hook did not reach its last line, Run could not return 42.
  g_onInit = [](HWND d) {
    // The pointer serves both directions: a text to add or find, or, for CB_GETLBTEXT, the buffer
    // to fill.
    auto combo = [&](UINT m, WPARAM w, const char* s) { return SendDlgItemMessage(d, kHosts, m, w, reinterpret_cast<LPARAM>(s)); };
    auto list = [&](UINT m, WPARAM w, LPARAM l) { return SendDlgItemMessage(d, kFunctions, m, w, l); };
    // Sorted insertion answers the position; exact and prefix searches ignore case and wrap.
    EXPECT_EQ(combo(CB_ADDSTRING, 0, "MIKE"), 0);
    // The list grows from MIKE to alpha, MIKE and then alpha, MIKE, Zulu, which gives the
    // positions 0, 0 and 2. The index checks below build on this order.
    EXPECT_EQ(combo(CB_ADDSTRING, 0, "alpha"), 0);
    EXPECT_EQ(combo(CB_ADDSTRING, 0, "Zulu"), 2);
    // A start of -1 searches from the first item. The start index is otherwise the item before the
    // first one examined, so the search from 1 below looks at Zulu, wraps, and finds alpha at 0.
    EXPECT_EQ(combo(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "mike"), 1);
    EXPECT_EQ(combo(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "mik"), CB_ERR);
    EXPECT_EQ(combo(CB_FINDSTRING, 1, "al"), 0);  // wraps past the end
    EXPECT_EQ(combo(CB_SETCURSEL, 2, nullptr), 2);
    EXPECT_EQ(GetDlgItemString(d, kHosts), "Zulu");
    EXPECT_EQ(combo(CB_GETCURSEL, 0, nullptr), 2);
    EXPECT_EQ(combo(CB_SETCURSEL, 7, nullptr), CB_ERR);
    EXPECT_EQ(combo(CB_GETLBTEXTLEN, 0, nullptr), 5);
    char item[16] = {};
    EXPECT_EQ(combo(CB_GETLBTEXT, 1, item), 4);
    EXPECT_STREQ(item, "MIKE");
    // With three items, index 3 is the first one out of range.
    EXPECT_EQ(combo(CB_GETLBTEXT, 3, item), CB_ERR);
    // The answer is the number of items left, not the index removed.
    EXPECT_EQ(combo(CB_DELETESTRING, 0, nullptr), 2);
    combo(CB_RESETCONTENT, 0, nullptr);
    EXPECT_EQ(combo(CB_GETCOUNT, 0, nullptr), 0);
    EXPECT_EQ(GetDlgItemString(d, kHosts), "");
    // A drop-down list shows only its items: a set text selects the matching one.
    SetDlgItemText(d, kPages, "280");
    EXPECT_EQ(SendDlgItemMessage(d, kPages, CB_GETCURSEL, 0, 0), 1);
    // Multiple selection.
    EXPECT_EQ(list(LB_SETCURSEL, 0, 0), LB_ERR);
    list(LB_SETSEL, TRUE, 2);
    list(LB_SETSEL, TRUE, 0);
    EXPECT_EQ(list(LB_GETSELCOUNT, 0, 0), 2);
    int selected[4] = {};
    // The 4 is the capacity of the array in items, not bytes. The indices come back in list order,
    // 0 and 2, although 2 was selected first.
    EXPECT_EQ(list(LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected)), 2);
    EXPECT_EQ(selected[0], 0);
    EXPECT_EQ(selected[1], 2);
    // An index of -1 addresses all items at once, so this clears the whole selection.
    list(LB_SETSEL, FALSE, -1);
    EXPECT_EQ(list(LB_GETSELCOUNT, 0, 0), 0);
    EXPECT_EQ(list(LB_SETITEMDATA, 1, 77), TRUE);
    EXPECT_EQ(list(LB_GETITEMDATA, 1, 0), 77);
    // Texts: a copy is cut to the buffer; a multi-line edit appends at its caret.
    char small[4];
    SetDlgItemText(d, kName, "abcdef");
    // Four bytes hold three characters and the terminator. The answer is the number copied, 3, not
    // the full length of 6.
    EXPECT_EQ(GetDlgItemText(d, kName, small, sizeof small), 3u);
    EXPECT_STREQ(small, "abc");
    SendDlgItemMessage(d, kLog, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("one\r\n"));
    SendDlgItemMessage(d, kLog, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("two\r\n"));
    EXPECT_EQ(GetDlgItemString(d, kLog), "one\r\ntwo\r\n");
    // Window data and handles.
    EXPECT_EQ(SetWindowLongPtr(d, DWLP_USER, 1234), 0);
    EXPECT_EQ(GetWindowLongPtr(d, DWLP_USER), 1234);
    EXPECT_EQ(GetParent(GetDlgItem(d, kName)), d);
    EXPECT_EQ(GetDlgCtrlID(GetDlgItem(d, kName)), kName);
    EXPECT_EQ(GetDlgItem(d, 999), nullptr);
    EndDialog(d, 42);
  };
  ScriptRecord record;
  EXPECT_EQ(Run(UserScript(), record), 42);  // ended during WM_INITDIALOG: no action was needed
  EXPECT_TRUE(record.errors.empty());
  // SetDlgItemText on a single-line edit notifies EN_CHANGE, as Windows does.
  EXPECT_NE(std::find(g_notifications.begin(), g_notifications.end(), Notification{kName, EN_CHANGE}), g_notifications.end());
}

TEST_F(ScriptedDialogTest, MessageBoxesTakeTheScriptsAnswersAndAreRecorded) {
  UserScript script;
  // The first box gets IDYES and sets "yes". The second is offered IDOK, which MB_YESNO lacks, so
  // it returns 0 and TestProc overwrites the field with "no". The text given to Answer is only a
  // part of the message: "Proceed" matches "Proceed?".
  script.Click(kAsk).Answer(IDYES, "Proceed").Click(kAsk).Answer(IDOK).Inspect([](const DialogView& v) {
    EXPECT_EQ(v.Control(kName).text, "no");  // IDOK is not a button of MB_YESNO: the box answered 0
  }).Click(IDOK);
  ScriptRecord record;
  EXPECT_EQ(Run(std::move(script), record), IDOK);
  ASSERT_EQ(record.messageBoxes.size(), 2u);
  const ShownMessageBox& box = record.messageBoxes[0];
  EXPECT_EQ(box.text, "Proceed?");
  EXPECT_EQ(box.caption, "Question");
  EXPECT_EQ(box.flags, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(box.owner, OwnerKind::Dialog);
  EXPECT_EQ(box.ownerTemplateId, kDialogId);
  EXPECT_EQ(box.answer, IDYES);
  EXPECT_EQ(record.messageBoxes[1].answer, 0);
  ASSERT_EQ(record.errors.size(), 1u);
  EXPECT_NE(record.errors[0].find("has no button 1"), std::string::npos);

  // Outside a dialog, with a foreign owner handle (never dereferenced).
  int foreign = 0;
  UserScript alone;
  alone.Answer(IDCANCEL, "missing");
  // The first script ended with Run, so a new one is installed here directly, with no dialog
  // around the box.
  ActiveScript active(std::move(alone));
  // A null caption is shown as "Error", the Windows default. The address of a local serves as a
  // handle that this layer did not create, which is what makes the owner Foreign.
  EXPECT_EQ(MessageBox(&foreign, "Host code page parameter missing!", nullptr, MB_OKCANCEL), IDCANCEL);
  ScriptRecord r = active.Record();
  ASSERT_EQ(r.messageBoxes.size(), 1u);
  EXPECT_EQ(r.messageBoxes[0].owner, OwnerKind::Foreign);
  EXPECT_EQ(r.messageBoxes[0].caption, "Error");
  EXPECT_TRUE(r.errors.empty());
}

TEST_F(ScriptedDialogTest, WithoutAUserTheCallsFailAsOnWindows) {
  // No script, no display: no window can be made.
  EXPECT_FALSE(CanShowWindows());
  // The two calls report failure differently: DialogBoxParam with -1, MessageBox with 0. Neither
  // value is a button id.
  EXPECT_EQ(DialogBoxParam(TestDialog(), nullptr, TestProc, 0), -1);
  EXPECT_EQ(MessageBox(nullptr, "text", "caption", MB_OK), 0);

  // A script that runs out while the dialog waits: the dialog fails the same way.
  ScriptRecord record;
  UserScript script;
  script.Type(kName, "x");
  EXPECT_EQ(Run(std::move(script), record), -1);
  ASSERT_EQ(record.errors.size(), 1u);
  EXPECT_NE(record.errors[0].find("no action left"), std::string::npos);

  // An answer while the dialog waits, and a control the dialog lacks, are refused.
  UserScript wrong;
  // Three refusals are expected: an answer with no box open, a control that does not exist, and an
  // expected dialog 7 while dialog 100 is shown. Each is recorded and passed over, so the click on
  // Cancel still ends the dialog.
  wrong.Answer(IDOK).Click(999).ExpectDialog(7).Click(IDCANCEL);
  EXPECT_EQ(Run(std::move(wrong), record), IDCANCEL);
  EXPECT_EQ(record.errors.size(), 3u);
}

TEST_F(ScriptedDialogTest, SaveAsDialogsTakeTheScriptsPath) {
  SaveFileRequest request;
  request.initialName = "TEST.TXT";
  request.filter = "Text (*.TXT)| *.txt | All (*.*)| *.* ||";
  EXPECT_EQ(GetSaveFileName(nullptr, request), std::nullopt);  // nobody to ask

  UserScript script;
  // One entry per call, taken in order. Cancelling and running out of actions both give nullopt,
  // so only the recorded error tells them apart; the third call is still listed in fileDialogs.
  script.SaveAs("/tmp/log.txt").CancelFileDialog();
  ActiveScript active(std::move(script));
  EXPECT_EQ(GetSaveFileName(nullptr, request), "/tmp/log.txt");
  EXPECT_EQ(GetSaveFileName(nullptr, request), std::nullopt);
  EXPECT_EQ(GetSaveFileName(nullptr, request), std::nullopt);  // no action left: an error
  ScriptRecord r = active.Record();
  ASSERT_EQ(r.fileDialogs.size(), 3u);
  EXPECT_EQ(r.fileDialogs[0].initialName, "TEST.TXT");
  EXPECT_EQ(r.fileDialogs[0].filter, request.filter);
  EXPECT_TRUE(r.fileDialogs[0].chosen);
  EXPECT_FALSE(r.fileDialogs[1].chosen);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find("save-as dialog"), std::string::npos);
}

TEST_F(ScriptedDialogTest, HelpCallsAndCursorsAreRecorded) {
  UserScript script;
  // An empty script is enough, because cursor and help calls take no action from it.
  ActiveScript active(std::move(script));
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  // SetCursor returns the cursor it replaces. Before the first call that is the arrow, so
  // restoring it records IDC_ARROW after IDC_WAIT. Loading a cursor records nothing.
  HCURSOR previous = SetCursor(wait);
  SetCursor(previous);
  EXPECT_TRUE(WinHelp(nullptr, "/windows/DVODBSTP.HLP", HELP_INDEX, 0));
  ScriptRecord r = active.Record();
  EXPECT_EQ(r.cursors, (std::vector<std::uintptr_t>{IDC_WAIT, IDC_ARROW}));
  ASSERT_EQ(r.helpCalls.size(), 1u);
  EXPECT_EQ(r.helpCalls[0].file, "/windows/DVODBSTP.HLP");
  EXPECT_EQ(r.helpCalls[0].command, HELP_INDEX);
}

TEST(CenterDialogTest, CentresOverTheParentAndKeepsTheDialogOnTheDesktop) {
  const RECT desktop{0, 0, 1024, 768};
  struct Case {
    const char* name;
    RECT parent;
    RECT dialog;
    RECT expected;
  };
  // The larger dialog needs a floor, not C++ division: (100 - 151) / 2 is -25.5, which must become
  // -26 and gives 100 - 26 = 74, where truncation would give 75. For the right edge, 900 + (300 -
  // 200) / 2 = 950 would end at 1150, so the left side moves to 1024 - 200 = 824.
  const Case cases[] = {
      {"centred", {100, 100, 500, 400}, {0, 0, 200, 100}, {200, 200, 400, 300}},
      {"odd difference rounds down", {0, 0, 301, 201}, {0, 0, 100, 100}, {100, 50, 200, 150}},
      {"larger than its parent rounds toward minus infinity", {100, 100, 200, 200}, {0, 0, 151, 151}, {74, 74, 225, 225}},
      {"above the top moves down to 0", {0, -300, 400, -100}, {0, 0, 100, 100}, {150, 0, 250, 100}},
      {"below the bottom moves up", {0, 700, 400, 900}, {0, 0, 100, 100}, {150, 668, 250, 768}},
      {"beyond the right edge", {900, 0, 1200, 300}, {0, 0, 200, 100}, {824, 100, 1024, 200}},
      {"left of 0", {-400, 0, -100, 300}, {0, 0, 200, 100}, {0, 100, 200, 200}},
  };
  for (const auto& c : cases) EXPECT_EQ(CenteredDialogRect(c.parent, c.dialog, desktop), c.expected) << c.name;
}

TEST_F(ScriptedDialogTest, CenterDialogCentresOverTheOwnerDialog) {
  RECT outer{}, inner{};
  g_onCommand = [&](HWND d, unsigned id, unsigned) {
    if (id != kAsk) return FALSE;
    // A fixed position and size, so that the expected centre can be worked out from 100, 600 and
    // 400 below.
    MoveWindow(d, 100, 100, 600, 400, TRUE);
    GetWindowRect(d, &outer);
    // A nested dialog owned by this one.
    g_onInit = [&](HWND nested) {
      CenterDialog(nested);
      GetWindowRect(nested, &inner);
      EndDialog(nested, 5);
    };
    EXPECT_EQ(DialogBoxParam(TestDialog(), d, TestProc, 0), 5);
    g_onInit = nullptr;
    return TRUE;
  };
  UserScript script;
  script.Click(kAsk).Click(IDOK);
  ScriptRecord record;
  EXPECT_EQ(Run(std::move(script), record), IDOK);
  // The size is measured rather than written out, because the template gives it in dialog units
  // and the window rectangle is in pixels.
  const int w = inner.right - inner.left;
  const int h = inner.bottom - inner.top;
  EXPECT_EQ(inner.left, 100 + (600 - w) / 2);
  EXPECT_EQ(inner.top, 100 + (400 - h) / 2);
  ASSERT_EQ(record.dialogs.size(), 2u);
  EXPECT_EQ(record.dialogs[0].owner, OwnerKind::Dialog);  // the nested one ended first
}

TEST(ScriptFileTest, ParsesEveryActionAndNamesTheBadLine) {
  // The comment line yields no action, which leaves 19. "type 906" without a text is accepted,
  // quotes keep leading and trailing blanks, answers may be words or numbers, and the last line
  // checks that a carriage return before the newline does no harm.
  const char* text =
      "# a comment\n"
      "dialog 901\n"
      "type 400 My Data\\tSource\n"
      "type 404 \"  kept blanks  \"\n"
      "type 906\n"
      "dropdown 908\n"
      "select 929 273\n"
      "selectindex 908 0\n"
      "mark 1007 SQLFetch\n"
      "unmark 1007 SQLFetch\n"
      "dblclick 1016 SAMPLE\n"
      "check 930\n"
      "uncheck 930\n"
      "click IDOK\n"
      "close\n"
      "snapshot\n"
      "answer yes Replace it?\n"
      "saveas /tmp/TEST.TXT\n"
      "cancelfile\n"
      "answer 1\r\n";
  UserScript script;
  std::string error;
  ASSERT_TRUE(ParseScript(text, script, error)) << error;
  EXPECT_EQ(script.size(), 19u);

  struct Bad {
    const char* text;
    const char* message;
  };
  for (Bad b : {Bad{"click\n", "line 1"}, Bad{"type x y\n", "line 1"}, Bad{"\nfly 3\n", "line 2: unknown action"},
                Bad{"answer maybe\n", "answer"}, Bad{"select 5\n", "needs an item"}, Bad{"type 4 \"open\n", "broken text"},
                Bad{"type 4 bad\\q\n", "broken text"}, Bad{"click 1 2\n", "one id"}}) {
    UserScript s;
    EXPECT_FALSE(ParseScript(b.text, s, error)) << b.text;
    EXPECT_NE(error.find(b.message), std::string::npos) << b.text << " -> " << error;
  }
}

TEST(ScriptFileTest, RecordsSurviveTheirFileFormat) {
  ScriptRecord r;
  r.unusedActions = 2;
  // The quote and the newline would break a line-based format if they were not escaped; the
  // backslashes in the help path below test the same thing.
  r.errors = {"quote \" and line\nbreak"};
  r.cursors = {IDC_WAIT, IDC_ARROW};
  r.helpCalls.push_back({3, "C:\\WIN\\DVODBSTP.HLP", HELP_INDEX, 0, OwnerKind::Dialog, 901});
  r.fileDialogs.push_back({4, "TEST.TXT", "Text (*.TXT)| *.txt ||", OwnerKind::Dialog, 101, true, "/tmp/TEST.TXT"});
  r.messageBoxes.push_back({2, "RDB name parameter missing!", "ODBC Data Source Setup", MB_OK, OwnerKind::Dialog, 901, IDOK});
  ShownDialog d;
  d.sequence = 1;
  d.templateId = 901;
  d.caption = "DV/ODBC R/O Setup";
  d.owner = OwnerKind::Foreign;
  d.result = IDOK;
  ControlView c;
  c.id = 929;
  c.kind = ControlKind::ComboBox;
  c.text = "280";
  c.items = {"037", "280"};
  c.marked = {false, false};
  c.current = 1;
  c.limit = 18;
  c.enabled = false;
  d.atInit.controls = {c};
  d.atInit.templateId = 901;
  d.atInit.focusId = 400;
  d.atInit.rect = RECT{1, 2, 3, 4};
  d.atEnd = d.atInit;
  d.snapshots = {d.atInit};
  r.dialogs.push_back(d);

  ScriptRecord back;
  std::string error;
  ASSERT_TRUE(ParseRecord(FormatRecord(r), back, error)) << error;
  // Comparing the two written forms covers the whole record at once, but a value that the format
  // leaves out would be missing from both sides and go unnoticed. The direct checks that follow
  // cover a few such values.
  EXPECT_EQ(FormatRecord(back), FormatRecord(r));
  EXPECT_EQ(back.errors, r.errors);
  EXPECT_EQ(back.dialogs.at(0).atEnd.Control(929).items, c.items);
  EXPECT_EQ(back.helpCalls.at(0).file, "C:\\WIN\\DVODBSTP.HLP");
  EXPECT_EQ(back.fileDialogs.at(0).path, "/tmp/TEST.TXT");
  EXPECT_FALSE(ParseRecord("not a record\n", back, error));
}

// A program the project does not control gets its user from DVODBC_UI_SCRIPT; the record is
// written beside the script.
TEST(ScriptFileTest, AScriptFilePlaysTheUserOfAnotherProcess) {
  std::string scriptPath = (testsupport::TestDirectory() / "user.script").string();
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the fork.
  std::ofstream(scriptPath) << "dialog 100\ntype 10 from a file\nclick 50\nanswer no Proceed\nclick IDOK\n";
  // The script variable is set in the child alone, so the parent's environment stays as it was.
  // The child leaves through _exit, which skips destructors and exit handlers as well as the rest
  // of the test run, so the record must be on disk by the time DialogBoxParam returns.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv(kScriptVariable, scriptPath.c_str(), 1);
    INT_PTR result = DialogBoxParam(TestDialog(), nullptr, TestProc, 0);
    ::_exit(result == IDOK ? 0 : 1);
  }
  int status = 0;
  // Waiting comes before reading: the record is complete only once the child has ended.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ScriptRecord record;
  std::string error;
  ASSERT_TRUE(ReadRecordFile(RecordPathFor(scriptPath), record, error)) << error;
  EXPECT_TRUE(record.errors.empty()) << record.errors.front();
  ASSERT_EQ(record.dialogs.size(), 1u);
  // "from a file" was typed first, then the "no" answer to the question replaced it.
  EXPECT_EQ(record.dialogs[0].atEnd.Control(kName).text, "no");
  ASSERT_EQ(record.messageBoxes.size(), 1u);
  EXPECT_EQ(record.messageBoxes[0].answer, IDNO);
}

TEST(ScriptFileTest, TheRecordIsNeverWrittenThroughANamePlantedBesideIt) {
  std::string scriptPath = (testsupport::TestDirectory() / "planted.script").string();
  std::ofstream(scriptPath) << "dialog 100\nclick IDOK\n";
  auto victim = testsupport::TestDirectory() / "victim";
  // The link sits at the record's name plus ".tmp" and points to a file that does not exist.
  // Writing through it would create that file, so its absence afterwards shows the link was not
  // followed, while the record itself must still be written.
  std::filesystem::create_symlink(victim, RecordPathFor(scriptPath) + ".tmp");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv(kScriptVariable, scriptPath.c_str(), 1);
    ::_exit(DialogBoxParam(TestDialog(), nullptr, TestProc, 0) == IDOK ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(std::filesystem::exists(victim));
  ScriptRecord record;
  std::string error;
  ASSERT_TRUE(ReadRecordFile(RecordPathFor(scriptPath), record, error)) << error;
  EXPECT_EQ(record.dialogs.size(), 1u);
  // The mask keeps just the permission bits. What remains must be exactly read and write for the
  // owner, with nothing for group or others.
  EXPECT_EQ(std::filesystem::status(RecordPathFor(scriptPath)).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
