// The Qt backend: real widgets built from a dialog's template. The layer's model stays the truth:
// a change the program makes is copied into the widgets, and what the user does to a widget goes
// through the layer's user actions, which notify the dialog procedure the way Windows controls do.
// Texts cross as Latin-1, so every byte of the system's single-byte texts survives the trip.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QThread>
#include <QTimer>

#include <memory>
#include <unordered_map>

#include "ui/Layer.h"
#include "ui/Window.h"

namespace ui::detail {
namespace {

// Shows each open dialog as a modal QtDialog with one child widget per control, registered in
// windows_ under the address of its model. Create builds and fills the widgets, Run blocks in Qt's
// modal loop, Ended leaves that loop, and Destroy drops the widgets together with the hold on the
// application. Signals run through lambdas into the User functions, while changes to the model
// come in through Changed and are written to the widgets by Sync, which raises the syncing flag so
// that they are not taken for user input. Create has to succeed before Run, because Run looks the
// window up without a fallback.
QString ToQt(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
// Latin-1 ends at U+00FF, so a character typed beyond it does not reach the model as typed.
std::string FromQt(const QString& s) { return s.toLatin1().toStdString(); }

// Multi-line edits keep Windows line ends in the model.
QString ToQtMultiline(const std::string& s) {
  // Qt's text edit hands its text back with bare \n, so the model's text has to be in that form
  // before Sync can compare the two; otherwise every multi-line text would look changed.
  QString q = ToQt(s);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return q;
}
// Expects bare \n as toPlainText gives it: "a\nb" becomes the four characters "a\r\nb". Text that
// already held \r\n would come out with a doubled \r.
std::string FromQtMultiline(const QString& s) {
  QString q = s;
  q.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return FromQt(q);
}

// Turns Qt's own ways of closing a dialog into messages, so the dialog procedure decides whether
// the window goes. Until model_.ended is set, both overrides leave the window open.
class QtDialog final : public QDialog {
 public:
  QtDialog(Dialog& model, QWidget* parent) : QDialog(parent), model_(model) {}

 protected:
  // Escape is the Cancel command; the title bar's close box is WM_CLOSE. Only EndDialog closes.
  void reject() override {
    if (model_.ended) {
      QDialog::reject();
      return;
    }
    // The command goes out even when the template has no IDCANCEL control; lParam is then 0
    // instead of a control handle.
    Control* cancel = model_.Find(IDCANCEL);
    model_.Send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), cancel ? reinterpret_cast<LPARAM>(cancel->Handle()) : 0);
  }
  void closeEvent(QCloseEvent* event) override {
    if (model_.ended) {
      event->accept();
      return;
    }
    event->ignore();
    UserClosed(model_);
  }

 private:
  Dialog& model_;
};

// Adds a hook that runs before the list opens. A program may fill the box only on CBN_DROPDOWN,
// and items added there reach the widget through Sync in time to be shown by this same popup.
class QtComboBox final : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> beforePopup;
  void showPopup() override {
    if (beforePopup) beforePopup();
    QComboBox::showPopup();
  }
};

// The Qt side of one open dialog. Signal lambdas keep its raw address, so it is held by unique_ptr
// in windows_ and does not move when the map rehashes.
struct QtWindow {
  std::unique_ptr<QtDialog> dialog;
  // Borrowed pointers: the widgets are children of the dialog, which deletes them.
  std::unordered_map<Control*, QWidget*> widgets;
  QMetaObject::Connection focusWatch;
  // True while Sync writes to a widget; the signal lambdas then return without notifying.
  bool syncing = false;
};

class QtWidgetsBackend final : public Backend {
 public:
  bool Create(Dialog& d) override {
    if (!AcquireApplication()) return false;
    auto window = std::make_unique<QtWindow>();
    QWidget* parent = nullptr;
    // The owner's window becomes the Qt parent only if this backend shows it, as only then is it
    // in windows_. A Qt parent deletes its children, so an owned dialog has to be destroyed before
    // its owner.
    if (Dialog* owner = d.OwnerDialog(); owner && owner->backend == this) parent = Window(*owner).dialog.get();
    window->dialog = std::make_unique<QtDialog>(d, parent);
    QtDialog* dlg = window->dialog.get();
    dlg->setObjectName(QStringLiteral("dialog-%1").arg(d.Template().id));
    dlg->setWindowTitle(ToQt(d.caption));
    dlg->setModal(true);

    QFontMetrics fm(dlg->font());
    // Average width of the 52 letters, with 26 added to round to the nearest pixel: an advance of
    // 390 gives (390 + 26) / 52 = 8, where plain division would give 7.
    const int baseX = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) + 26) / 52;
    const int baseY = fm.height();
    const auto& controls = d.Controls();
    std::vector<QLabel*> labels;
    for (std::size_t i = 0; i < controls.size(); ++i) {
      Control& c = *controls[i];
      QWidget* w = Build(d, c, *window, dlg);
      const DialogRect& r = c.Template().rect;
      // A combo box's template height includes its dropped list; the box itself is one line.
      int height = c.Kind() == ControlKind::ComboBox ? std::max(w->sizeHint().height(), DialogUnitsToPixelsY(12, baseY))
                                                     : DialogUnitsToPixelsY(r.cy, baseY);
      w->setGeometry(DialogUnitsToPixelsX(r.x, baseX), DialogUnitsToPixelsY(r.y, baseY),
                     DialogUnitsToPixelsX(r.cx, baseX), height);
      // Controls with an id can be found by name, such as "control-10"; those with a negative id
      // share it, so they are named by their position instead.
      w->setObjectName(c.Id() >= 0 ? QStringLiteral("control-%1").arg(c.Id()) : QStringLiteral("static-%1").arg(i));
      if (c.Template().style & DVS_BOLDFONT) {
        QFont f = w->font();
        f.setBold(true);
        w->setFont(f);
      }
      window->widgets[&c] = w;
    }
    // A label's mnemonic moves the focus to the next control, as in a Windows dialog.
    for (std::size_t i = 0; i < controls.size(); ++i) {
      if (controls[i]->Kind() != ControlKind::Label) continue;
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        ControlKind k = controls[j]->Kind();
        // Labels and group boxes are skipped because they take no input. A label with no other
        // kind of control after it gets no buddy.
        if (k != ControlKind::Label && k != ControlKind::GroupBox) {
          static_cast<QLabel*>(window->widgets[controls[i].get()])->setBuddy(window->widgets[controls[j].get()]);
          break;
        }
      }
    }
    // With baseX 8 and baseY 16, a template of 200 by 120 units becomes 400 by 240 pixels. The
    // user cannot resize the window.
    dlg->setFixedSize(DialogUnitsToPixelsX(d.Template().cx, baseX), DialogUnitsToPixelsY(d.Template().cy, baseY));
    QtWindow* raw = window.get();
    // The ancestor test covers focus landing on a widget inside a control, such as the line edit
    // of a combo box. When the focus leaves for nothing or for another window, no entry matches
    // and d.focus keeps the last control.
    window->focusWatch = QObject::connect(qApp, &QApplication::focusChanged, dlg, [raw, &d](QWidget*, QWidget* now) {
      for (auto& [control, widget] : raw->widgets)
        if (widget == now || (now && widget->isAncestorOf(now))) d.focus = control;
    });
    d.native = raw;
    windows_[&d] = std::move(window);
    // Build sets no edit text, items or check marks; this first Sync brings them in from the
    // model. It needs the widgets map to be complete.
    for (const auto& c : controls) Sync(*raw, *c);
    d.rect = RECT{0, 0, dlg->width(), dlg->height()};
    return true;
  }

  void Run(Dialog& d) override {
    // The dialog may have been ended before it was ever shown, in which case no window appears.
    if (d.ended) return;
    QtDialog* dlg = Window(d).dialog.get();
    dlg->move(d.rect.left, d.rect.top);
    // The zero timer fires only once exec has shown the window and runs its event loop, so the
    // hook meets a visible dialog. The flag is tested again because the dialog may end before the
    // timer fires.
    QTimer::singleShot(0, dlg, [&d] {
      if (!d.ended) DialogShown(d);
    });
    dlg->exec();
  }

  void Destroy(Dialog& d) override {
    auto it = windows_.find(&d);
    if (it == windows_.end()) return;
    // Has to come before the erase: QtWindow's members die in reverse order, so the widgets map is
    // gone before the dialog, and a focus change during the dialog's destruction would walk a dead
    // map.
    QObject::disconnect(it->second->focusWatch);
    d.native = nullptr;
    // The widgets must be gone before the application is released, since this may be the last hold
    // on it and widgets cannot outlive their QApplication.
    windows_.erase(it);
    ReleaseApplication();
  }

  // A change to a control other than focus copies the whole control again, whatever the kind of
  // change. With a null control only the caption and the position are followed; the size stays as
  // Create fixed it.
  void Changed(Dialog& d, Control* c, Change change) override {
    auto it = windows_.find(&d);
    if (it == windows_.end()) return;
    QtWindow& window = *it->second;
    if (c) {
      if (change == Change::Focus) {
        if (QWidget* w = window.widgets[c]) w->setFocus(Qt::OtherFocusReason);
      } else {
        Sync(window, *c);
      }
      return;
    }
    if (change == Change::Caption) window.dialog->setWindowTitle(ToQt(d.caption));
    if (change == Change::Geometry) window.dialog->move(d.rect.left, d.rect.top);
  }

  void Ended(Dialog& d) override {
    auto it = windows_.find(&d);
    // The 0 is not used: Run ignores what exec returns, and the dialog's real result stays in the
    // model.
    if (it != windows_.end()) it->second->dialog->done(0);
  }

  int ShowMessageBox(Dialog* ownerDialog, HWND, const std::string& text, const std::string& caption,
                     UINT type) override {
    if (!AcquireApplication()) return 0;
    // Releases on every way out. The message box is a local of Show, so it is already destroyed
    // when this destructor may take the application down.
    struct Release {
      QtWidgetsBackend& backend;
      ~Release() { backend.ReleaseApplication(); }
    } release{*this};
    return Show(ownerDialog, text, caption, type);
  }

  std::optional<std::string> ShowSaveFileDialog(Dialog* ownerDialog, HWND, const SaveFileRequest& request) override {
    if (!AcquireApplication()) return std::nullopt;
    struct Release {
      QtWidgetsBackend& backend;
      ~Release() { backend.ReleaseApplication(); }
    } release{*this};
    QWidget* parent = nullptr;
    if (ownerDialog) {
      auto it = windows_.find(ownerDialog);
      if (it != windows_.end()) parent = it->second->dialog.get();
    }
    QFileDialog::Options options;
    // Qt asks before overwriting unless told not to, so the option is the reverse of the request's
    // flag.
    if (!request.overwritePrompt) options |= QFileDialog::DontConfirmOverwrite;
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), ToQt(request.initialName),
                                                QtFilter(request.filter), nullptr, options);
    if (path.isEmpty()) return std::nullopt;
    // A folder that does not exist gives the same empty answer as a cancelled dialog.
    if (request.pathMustExist && !QFileInfo(path).absoluteDir().exists()) return std::nullopt;
    return FromQt(path);
  }

  RECT DesktopRect() override {
    if (QGuiApplication::instance()) {
      if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect g = s->geometry();
        // RECT's right and bottom lie one past the last pixel, while QRect::right() is the last
        // pixel itself: a screen 1920 wide starting at 0 gives 1920 here, not 1919.
        return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
      }
    }
    return kScriptedDesktop;
  }

  void CursorChanged(std::uintptr_t cursor) override {
    QCoreApplication* app = QCoreApplication::instance();
    // Override cursors need a QApplication and its thread; a call made without one or from another
    // thread is ignored.
    if (!qobject_cast<QApplication*>(app) || QThread::currentThread() != app->thread()) return;
    bool wait = cursor == IDC_WAIT;
    // Qt stacks override cursors, so waitCursor_ keeps this backend to one entry: two wait cursors
    // in a row push once, and the next other cursor pops once.
    if (wait && !waitCursor_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (!wait && waitCursor_) QGuiApplication::restoreOverrideCursor();
    waitCursor_ = wait;
  }

  void* NativeWindow(Dialog& d, Control* c) override {
    auto it = windows_.find(&d);
    if (it == windows_.end()) return nullptr;
    if (c == nullptr) return it->second->dialog.get();
    auto w = it->second->widgets.find(c);
    return w == it->second->widgets.end() ? nullptr : w->second;
  }

  bool SaveImage(Dialog& d, const std::string& path) override {
    auto it = windows_.find(&d);
    if (it == windows_.end()) return false;
    // The path is read as UTF-8, unlike the dialog's texts, which are Latin-1.
    return it->second->dialog->grab().save(QString::fromStdString(path), "PNG");
  }

 private:
  int Show(Dialog* ownerDialog, const std::string& text, const std::string& caption, UINT type) {
    QWidget* parent = nullptr;
    if (ownerDialog) {
      auto it = windows_.find(ownerDialog);
      if (it != windows_.end()) parent = it->second->dialog.get();
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type & MB_ICONMASK) {
      case MB_ICONHAND: icon = QMessageBox::Critical; break;
      case MB_ICONQUESTION: icon = QMessageBox::Question; break;
      case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
      case MB_ICONASTERISK: icon = QMessageBox::Information; break;
      default: break;
    }
    // Pairs a Qt button with the id to answer. The order within choices matters, because the
    // default button is picked by index.
    struct Choice { QMessageBox::StandardButton button; int id; };
    std::vector<Choice> choices;
    switch (type & MB_TYPEMASK) {
      case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
      case MB_ABORTRETRYIGNORE:
        choices = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
      case MB_YESNOCANCEL: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
      case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
      case MB_RETRYCANCEL: choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
      default: choices = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (const auto& c : choices) buttons |= c.button;
    QMessageBox box(icon, ToQt(caption), ToQt(text), buttons, parent);
    // Qt would otherwise guess the format and could render a text containing tags as rich text.
    box.setTextFormat(Qt::PlainText);
    // MB_DEFBUTTON2 is 0x100, which shifts down to index 1: No in a Yes/No box. An index beyond
    // the choices leaves the default to Qt.
    std::size_t defIndex = ((type & MB_DEFMASK) >> 8);
    if (defIndex < choices.size()) box.setDefaultButton(choices[defIndex].button);
    box.exec();
    QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const auto& c : choices)
      if (c.button == pressed) return c.id;
    return 0;
  }

  // "Text (*.TXT)| *.txt | All (*.*)| *.* ||" -> "Text (*.TXT) ( *.txt );;All (*.*) ( *.* )"
  static QString QtFilter(const std::string& filter) {
    QStringList parts = ToQt(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Names and patterns alternate. For the example above the split gives six parts; the first two
    // pairs are used and the last, made of two empty strings, ends the loop. The result is "Text
    // (*.TXT) (*.txt);;All (*.*) (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
      QString name = parts[i].trimmed();
      QString patterns = parts[i + 1].trimmed();
      if (name.isEmpty() || patterns.isEmpty()) break;
      // Qt separates patterns by spaces, so "*.txt;*.log" becomes "*.txt *.log".
      patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
      // As a Qt wildcard "*.*" asks for a dot in the name, so files without an extension would be
      // left out.
      if (patterns == QLatin1String("*.*")) patterns = QStringLiteral("*");
      filters << name + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
  }

  // Uses the application's QApplication, or makes one that lives while a window of the layer is
  // open, so a program that is no Qt application is left without one afterwards. Widgets live on
  // the thread of the application object only.
  bool AcquireApplication() {
    if (QCoreApplication* existing = QCoreApplication::instance()) {
      if (!qobject_cast<QApplication*>(existing)) return false;
      if (QThread::currentThread() != existing->thread()) return false;
      // Counts nested users of the layer's own application, such as a message box over a dialog. A
      // program's own application is not counted, and ReleaseApplication then does nothing. Each
      // true answer needs one matching release.
      if (ownApplication_) ++ownUsers_;
      return true;
    }
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // outlast this call.
    static int argc = 1;
    static char name[] = "dvodbc";
    static char* argv[] = {name, nullptr};
    ownApplication_ = std::make_unique<QApplication>(argc, argv);
    ownUsers_ = 1;
    return true;
  }
  void ReleaseApplication() {
    if (ownApplication_ && --ownUsers_ == 0) {
      // Clears the wait cursor and its flag while the application still exists, so that the next
      // one starts with both in step.
      if (waitCursor_) QGuiApplication::restoreOverrideCursor();
      waitCursor_ = false;
      ownApplication_.reset();
    }
  }

  // Throws std::out_of_range for a dialog that has no window here.
  QtWindow& Window(Dialog& d) { return *windows_.at(&d); }

  // Creates the widget as a child of the dialog and connects its signals. Each connection has its
  // widget or line edit as context, so it ends with it; the captured control and window must live
  // as long as the widgets do.
  QWidget* Build(Dialog& d, Control& c, QtWindow& window, QWidget* parent) {
    const DWORD style = c.Template().style;
    QtWindow* win = &window;
    switch (c.Kind()) {
      case ControlKind::Label: {
        auto* label = new QLabel(ToQt(c.text), parent);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
      }
      case ControlKind::GroupBox: {
        auto* box = new QGroupBox(ToQt(c.text), parent);
        // The controls inside the frame are its siblings, not its children, so the box lets the
        // mouse through and goes to the bottom of the stack to keep them reachable.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->lower();
        return box;
      }
      case ControlKind::Button: {
        auto* button = new QPushButton(ToQt(c.text), parent);
        // Push buttons in a QDialog are auto-default unless told otherwise, and the focused one
        // would then take Enter from the BS_DEFPUSHBUTTON button.
        button->setAutoDefault(false);
        button->setDefault(style & BS_DEFPUSHBUTTON);
        QObject::connect(button, &QPushButton::clicked, button, [&c, win] {
          if (!win->syncing) UserClicked(c);
        });
        return button;
      }
      case ControlKind::CheckBox: {
        auto* box = new QCheckBox(ToQt(c.text), parent);
        // clicked, unlike toggled, is not emitted by the setChecked call in Sync.
        QObject::connect(box, &QCheckBox::clicked, box, [&c, win](bool) {
          if (!win->syncing) UserClicked(c);
        });
        return box;
      }
      case ControlKind::Edit: {
        if (c.IsMultiline()) {
          auto* edit = new QPlainTextEdit(parent);
          // QPlainTextEdit has no signal for user edits alone; textChanged also follows
          // setPlainText, so here the guards in Sync are what tells the program's text from
          // typing.
          QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [&c, win, edit] {
            if (!win->syncing) UserTyped(c, FromQtMultiline(edit->toPlainText()));
          });
          return edit;
        }
        auto* edit = new QLineEdit(parent);
        if (style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
        QObject::connect(edit, &QLineEdit::textEdited, edit, [&c, win](const QString& text) {
          if (!win->syncing) UserTyped(c, FromQt(text));
        });
        return edit;
      }
      case ControlKind::ComboBox: {
        auto* combo = new QtComboBox(parent);
        combo->setEditable(c.IsEditableCombo());
        // Otherwise Enter would add the typed text to the widget's list, which would then differ
        // from the model's items.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->beforePopup = [&c, win] {
          if (!win->syncing) UserDroppedDown(c);
        };
        // activated reports a choice by the user, even of the item already current, and stays
        // silent on setCurrentIndex.
        QObject::connect(combo, &QComboBox::activated, combo, [&c, win](int index) {
          if (!win->syncing) UserSelected(c, index);
        });
        if (QLineEdit* line = combo->lineEdit()) {
          QObject::connect(line, &QLineEdit::textEdited, line, [&c, win](const QString& text) {
            if (!win->syncing) UserTyped(c, FromQt(text));
          });
        }
        return combo;
      }
      case ControlKind::ListBox: {
        auto* list = new QListWidget(parent);
        list->setSelectionMode((style & LBS_MULTIPLESEL)   ? QAbstractItemView::MultiSelection
                               : (style & LBS_EXTENDEDSEL) ? QAbstractItemView::ExtendedSelection
                                                           : QAbstractItemView::SingleSelection);
        QObject::connect(list, &QListWidget::itemSelectionChanged, list, [&c, win, list] {
          if (win->syncing) return;
          if (!c.IsMultipleSelection()) {
            UserSelected(c, list->currentRow());
            return;
          }
          // The signal does not say which row changed, so the widget is compared with the model's
          // marks. With marks {true, false}, a click that also selects row 1 passes on only row 1.
          for (int i = 0; i < list->count() && i < static_cast<int>(c.marked.size()); ++i) {
            bool selected = list->item(i)->isSelected();
            if (selected != c.marked[static_cast<std::size_t>(i)]) UserMarked(c, i, selected);
          }
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, list, [&c, win, list](QListWidgetItem* item) {
          if (!win->syncing) UserDoubleClicked(c, list->row(item));
        });
        return list;
      }
    }
    (void)d;
    return new QWidget(parent);
  }

  // Rebuilds the list only when it differs from the model, since clear also drops the current
  // item. Sync sets the index afterwards in either case.
  static void SyncItems(QComboBox* combo, const std::vector<std::string>& items) {
    bool same = combo->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < combo->count(); ++i) same = FromQt(combo->itemText(i)) == items[static_cast<std::size_t>(i)];
    if (same) return;
    combo->clear();
    for (const auto& item : items) combo->addItem(ToQt(item));
  }

  static void SyncItems(QListWidget* list, const std::vector<std::string>& items) {
    bool same = list->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < list->count(); ++i) same = FromQt(list->item(i)->text()) == items[static_cast<std::size_t>(i)];
    if (same) return;
    list->clear();
    for (const auto& item : items) list->addItem(ToQt(item));
  }

  // Copies the model of one control into its widget, without notifying anyone.
  static void Sync(QtWindow& window, Control& c) {
    QWidget* w = window.widgets[&c];
    if (w == nullptr) return;
    // The old value is put back at the end, so a Sync nested in another does not lower the flag
    // too early. The blocker silences only the widget itself; the flag also covers objects inside
    // it, such as a combo box's line edit.
    bool wasSyncing = window.syncing;
    window.syncing = true;
    QSignalBlocker block(w);
    w->setEnabled(c.enabled);
    switch (c.Kind()) {
      case ControlKind::Label: static_cast<QLabel*>(w)->setText(ToQt(c.text)); break;
      case ControlKind::GroupBox: static_cast<QGroupBox*>(w)->setTitle(ToQt(c.text)); break;
      case ControlKind::Button: static_cast<QPushButton*>(w)->setText(ToQt(c.text)); break;
      case ControlKind::CheckBox: {
        auto* box = static_cast<QCheckBox*>(w);
        box->setText(ToQt(c.text));
        box->setChecked(c.checked);
        break;
      }
      case ControlKind::Edit:
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
          QString text = ToQtMultiline(c.text);
          // Setting an equal text again would move the caret and drop the undo history, so it is
          // left alone.
          if (plain->toPlainText() != text) plain->setPlainText(text);
          plain->setReadOnly(c.readOnly);
        } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
          QString text = ToQt(c.text);
          // The limit is never set below the present text, which Qt would cut: limit 8 with a text
          // of 12 gives 12. Zero or less means no limit of the model's own, and 32767 is
          // QLineEdit's default. It is set before the text so that an older, shorter limit cannot
          // cut the new one.
          int limit = c.limit > 0 ? std::max<int>(c.limit, static_cast<int>(text.size())) : 32767;
          line->setMaxLength(limit);
          if (line->text() != text) line->setText(text);
          line->setReadOnly(c.readOnly);
        }
        break;
      case ControlKind::ComboBox: {
        auto* combo = static_cast<QComboBox*>(w);
        SyncItems(combo, c.items);
        // Has to come before the edit text: choosing an item in an editable box writes that item's
        // text into it, and the model's text must win.
        combo->setCurrentIndex(c.current);
        if (combo->isEditable()) {
          QString text = ToQt(c.text);
          if (combo->currentText() != text) combo->setEditText(text);
          if (c.limit > 0 && combo->lineEdit()) combo->lineEdit()->setMaxLength(std::max<int>(c.limit, static_cast<int>(text.size())));
        }
        break;
      }
      case ControlKind::ListBox: {
        auto* list = static_cast<QListWidget*>(w);
        SyncItems(list, c.items);
        if (c.IsMultipleSelection()) {
          for (int i = 0; i < list->count() && i < static_cast<int>(c.marked.size()); ++i)
            list->item(i)->setSelected(c.marked[static_cast<std::size_t>(i)]);
        } else if (c.current >= 0 && c.current < list->count()) {
          list->setCurrentRow(c.current);
        } else {
          list->clearSelection();
        }
        break;
      }
    }
    window.syncing = wasSyncing;
  }

  std::unordered_map<Dialog*, std::unique_ptr<QtWindow>> windows_;
  std::unique_ptr<QApplication> ownApplication_;
  // Dialogs and boxes now using ownApplication_; it is deleted when this falls to 0.
  int ownUsers_ = 0;
  bool waitCursor_ = false;
};

}  // namespace
}  // namespace ui::detail

DV_EXPORT_C ui::detail::Backend* DvuiQtBackend() {
  // Built on the first call and kept until the process exits, so the caller must not delete it.
  static ui::detail::QtWidgetsBackend backend;
  return &backend;
}
