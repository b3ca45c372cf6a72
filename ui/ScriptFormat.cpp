// Script files and record files: their text formats.
#include <charconv>
#include <cstdint>
#include <type_traits>
#include <fstream>
#include <sstream>

#include "platform/AsciiText.h"
#include "ui/Script.h"
#include "ui/ScriptAction.h"

namespace ui {
namespace {

using Kind = UserScript::Action::Kind;

// Blanks at both ends, and a line's CR.
std::string_view Trim(std::string_view s) {
  // A CR is cut only at the right end, where it stands when a file with CRLF line ends is split at
  // \n.
  s = platform::TrimLeft(s);
  while (!s.empty() && (platform::IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Succeeds only when all of s is a decimal number: "12x" fails because from_chars stops at the x,
// and an empty text or a number too large for long long fails too. from_chars accepts a minus sign
// but no plus, so a leading plus is cut off first. After a failure value may still have been
// written (12 for "12x"), so read it only when the result is true.
bool ParseInt(std::string_view s, long long& value) {
  if (s.empty()) return false;
  if (s.front() == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && p == s.data() + s.size();
}

// Parses as long long first, so that a number outside 32 bits is refused instead of being cut
// down: 4294967297 would otherwise turn into 1. Here value stays untouched on failure.
bool ParseInt(std::string_view s, int& value) {
  long long v = 0;
  if (!ParseInt(s, v) || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

// Gives 0 to 15, or -1 for a character that is no hex digit; Unescape relies on the negative value
// to refuse a broken \x escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes the escapes \n \r \t \\ \" \xHH; false on a broken escape.
bool Unescape(std::string_view s, std::string& out) {
  // After a failure out holds the part decoded so far, so callers must not use it then.
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // Steps to the character behind the backslash; a backslash at the very end of the text has
    // none and is an error.
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'x': {
        // i stands on the x, and exactly two digits must follow at i + 1 and i + 2. For \x1f, hi
        // is 1 and lo is 15, which gives the byte 31. The fixed length keeps a digit that belongs
        // to the text behind the escape from being taken as part of it.
        if (i + 2 >= s.size()) return false;
        int hi = HexDigit(s[i + 1]);
        int lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      // An unknown escape is an error and is not passed through, so a backslash meant literally
      // must be doubled: C:\data fails at \d.
      default: return false;
    }
  }
  return true;
}

// The inverse of Unescape, with the quotes added. Since a line break comes out as \n, a quoted
// text stays on one line, which ParseRecord needs because it reads line by line.
std::string Quote(std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  std::string q = "\"";
  for (char c : s) {
    switch (c) {
      case '\n': q += "\\n"; break;
      case '\r': q += "\\r"; break;
      case '\t': q += "\\t"; break;
      case '\\': q += "\\\\"; break;
      case '"': q += "\\\""; break;
      default:
        // The cast matters where char is signed: a byte from 0x80 up would be negative there, so
        // it would pass the test against 0x20 and be escaped. With the cast such bytes, as in
        // UTF-8 text, are written unchanged.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          q += "\\x";
          q += hex[(static_cast<unsigned char>(c) >> 4) & 0xF];
          q += hex[static_cast<unsigned char>(c) & 0xF];
        } else {
          q += c;
        }
    }
  }
  q += '"';
  return q;
}

// Splits a line into words and quoted strings.
bool Tokenize(std::string_view line, std::vector<std::string>& tokens) {
  // Blanks between tokens are skipped, and so is a CR. Only quoted tokens are unescaped; a bare
  // word is taken as it stands.
  tokens.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '"') {
      // Looks for the closing quote. A backslash is jumped over together with the character behind
      // it, so an escaped quote does not end the token; a backslash in the last position advances
      // by one only, which keeps j from passing the end of the line.
      std::size_t j = i + 1;
      while (j < line.size() && line[j] != '"') j += (line[j] == '\\' && j + 1 < line.size()) ? 2 : 1;
      if (j >= line.size()) return false;
      std::string value;
      if (!Unescape(line.substr(i + 1, j - i - 1), value)) return false;
      // An empty quoted string still makes a token. ParseRecord counts the tokens of a line, so an
      // empty caption or text must keep its place.
      tokens.push_back(std::move(value));
      i = j + 1;
    } else {
      std::size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
      tokens.emplace_back(line.substr(i, j - i));
      i = j;
    }
  }
  return true;
}

// A script text argument: a quoted string, or the rest of the line with escapes.
bool ParseText(std::string_view rest, std::string& text) {
  // Trimming comes first, so an unquoted text loses the blanks at its ends, while those inside
  // quotes are kept.
  rest = Trim(rest);
  if (!rest.empty() && rest.front() == '"') {
    // A text that opens with a quote must also close with one as its last character: "a" b is
    // refused, and so is a single quote on its own.
    if (rest.size() < 2 || rest.back() != '"') return false;
    std::string_view inner = rest.substr(1, rest.size() - 2);
    // A quote inside must be escaped.
    for (std::size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == '\\') ++i;
      else if (inner[i] == '"') return false;
    }
    // A closing quote that is really escaped is caught here: in "a\" the inner part is a\, which
    // ends in a lone backslash and fails.
    return Unescape(inner, text);
  }
  return Unescape(rest, text);
}

// Splits "verb rest" at the first blank.
std::pair<std::string_view, std::string_view> Head(std::string_view s) {
  // Only one blank is dropped at the split, so the second part can still start with blanks;
  // callers trim it or pass it to Head or ParseText, which do. With no blank in s the second part
  // is empty.
  s = Trim(s);
  std::size_t blank = s.find_first_of(" \t");
  if (blank == std::string_view::npos) return {s, {}};
  return {s.substr(0, blank), s.substr(blank + 1)};
}

// Besides numbers only the names IDOK and IDCANCEL are known, in this exact case. ParseScript uses
// it for the template id of a dialog line as well.
bool ParseControlId(std::string_view s, int& id) {
  if (s == "IDOK") { id = IDOK; return true; }
  if (s == "IDCANCEL") { id = IDCANCEL; return true; }
  return ParseInt(s, id);
}

// The names are compared with case; anything else must be a number. Whether the message box has
// such a button is checked later, when the answer is taken.
bool ParseAnswer(std::string_view s, int& id) {
  static const std::pair<const char*, int> names[] = {{"ok", IDOK},     {"cancel", IDCANCEL}, {"abort", IDABORT},
                                                       {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"yes", IDYES},
                                                       {"no", IDNO}};
  for (auto& [name, value] : names)
    if (s == name) {
      id = value;
      return true;
    }
  return ParseInt(s, id);
}

// These words are part of the record format, and ParseOwner reads them back by calling this
// function, so both directions change together.
const char* OwnerName(OwnerKind kind) {
  switch (kind) {
    case OwnerKind::None: return "none";
    case OwnerKind::Dialog: return "dialog";
    case OwnerKind::Foreign: return "foreign";
  }
  return "none";
}

bool ParseOwner(std::string_view s, OwnerKind& kind) {
  // Tries each kind against its written name. A new OwnerKind must be added to this list as well
  // as to OwnerName, or records that hold it cannot be read.
  for (OwnerKind k : {OwnerKind::None, OwnerKind::Dialog, OwnerKind::Foreign})
    if (s == OwnerName(k)) {
      kind = k;
      return true;
    }
  return false;
}

// Writes one view line followed by its controls, each followed by its items. The nesting is given
// by this order alone, so ParseRecord attaches a control to the last view and an item to the last
// control.
void FormatView(std::ostringstream& out, const char* moment, const DialogView& v) {
  // Makes nine tokens with the caption; ParseRecord checks that number, so a field added here must
  // be added there too.
  out << "view " << moment << ' ' << v.templateId << ' ' << v.focusId << ' ' << v.rect.left << ' ' << v.rect.top << ' '
      << v.rect.right << ' ' << v.rect.bottom << ' ' << Quote(v.caption) << '\n';
  for (const auto& c : v.controls) {
    out << "control " << c.id << ' ' << ControlKindName(c.kind) << ' ' << c.enabled << ' ' << c.checked << ' '
        << c.readOnly << ' ' << c.current << ' ' << c.limit << ' '
        // A record file is written to disk: a password is written masked, its length kept.
        << Quote(c.password ? std::string(c.text.size(), '*') : c.text) << '\n';
    // marked may be shorter than items; an item without an entry is written as 0. Reading the
    // record back therefore gives marked the same length as items.
    for (std::size_t i = 0; i < c.items.size(); ++i)
      out << "item " << (i < c.marked.size() && c.marked[i] ? 1 : 0) << ' ' << Quote(c.items[i]) << '\n';
  }
}

}  // namespace

// Each line becomes at most one action, appended to script in file order. On a bad line the
// actions of the lines before it have already been added, so a caller that gets false must discard
// script, as FileScript does.
bool ParseScript(std::string_view text, UserScript& script, std::string& error) {
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    // The last line may lack its line break; end then equals text.size(), which is also what ends
    // the loop below.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') {
      if (end == text.size()) break;
      continue;
    }
    // Returns false itself, so that each error can be reported and left in one statement.
    auto fail = [&](const std::string& why) {
      error = "script line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    // The pair is unpacked into plain variables because needId captures rest, and C++17 lambdas
    // cannot capture structured bindings.
    const auto head = Head(trimmed);
    const std::string_view verb = head.first;
    const std::string_view rest = head.second;
    auto a = std::make_unique<UserScript::Action>();
    a->line = lineNo;
    // Reads the id at the start of rest into the action and leaves what follows it in remainder,
    // where each verb takes or refuses it.
    auto needId = [&](std::string_view& remainder) {
      auto [idText, after] = Head(rest);
      remainder = after;
      return ParseControlId(idText, a->control);
    };
    std::string_view remainder;
    if (verb == "type" || verb == "select" || verb == "mark" || verb == "unmark" || verb == "dblclick") {
      if (!needId(remainder)) return fail("a control id must follow " + std::string(verb));
      if (!ParseText(remainder, a->text)) return fail("broken text");
      // mark and unmark share a kind and differ only in flag: "unmark 1007 SQLFetch" gives Mark,
      // control 1007, flag false.
      a->kind = verb == "type" ? Kind::Type : verb == "select" ? Kind::Select : verb == "dblclick" ? Kind::DoubleClick : Kind::Mark;
      a->flag = verb == "mark";
      // An empty text is allowed for type alone, where it clears the field: "type 400" is a
      // complete line.
      if (verb != "type" && a->text.empty()) return fail(std::string(verb) + " needs an item");
    } else if (verb == "dropdown" || verb == "check" || verb == "uncheck" || verb == "click" || verb == "dialog") {
      // Anything behind the id is an error, so "click 1 2" is refused instead of having its second
      // number dropped.
      if (!needId(remainder) || !Trim(remainder).empty()) return fail(std::string(verb) + " takes one id");
      a->kind = verb == "dropdown" ? Kind::DropDown : verb == "click" ? Kind::Click : verb == "dialog" ? Kind::ExpectDialog : Kind::Check;
      a->flag = verb == "check";
    } else if (verb == "selectindex") {
      if (!needId(remainder)) return fail("a control id must follow selectindex");
      // A negative position passes here and is refused when the action is applied, since only then
      // the number of items is known.
      if (!ParseInt(Trim(remainder), a->number)) return fail("selectindex needs an item position");
      a->kind = Kind::SelectIndex;
    } else if (verb == "saveas") {
      if (!ParseText(rest, a->text) || a->text.empty()) return fail("saveas needs a path");
      a->kind = Kind::SaveAs;
      a->flag = true;
    } else if (verb == "cancelfile") {
      if (!Trim(rest).empty()) return fail("cancelfile takes nothing");
      // The same kind as saveas, told apart by flag: false means that the user cancels.
      a->kind = Kind::SaveAs;
      a->flag = false;
    } else if (verb == "close" || verb == "snapshot") {
      if (!rest.empty() && !Trim(rest).empty()) return fail(std::string(verb) + " takes nothing");
      a->kind = verb == "close" ? Kind::Close : Kind::Snapshot;
    } else if (verb == "answer") {
      auto [idText, after] = Head(rest);
      // A bare "answer" fails here, because ParseInt refuses an empty text.
      if (!ParseAnswer(idText, a->control)) return fail("answer needs a button id or name");
      if (!ParseText(after, a->text)) return fail("broken text");
      a->kind = Kind::Answer;
    } else {
      return fail("unknown action \"" + std::string(verb) + "\"");
    }
    script.Add(std::move(a));
    if (end == text.size()) break;
  }
  return true;
}

// The entries are grouped by kind, so the order between, say, a help call and a message box has to
// be taken from their sequence numbers. Cursors and errors carry none and keep only the order
// among themselves. ParseRecord checks the token count of each line, so the two functions must be
// changed together.
std::string FormatRecord(const ScriptRecord& r) {
  std::ostringstream out;
  out << "dvui-record 1\n";
  out << "unused " << r.unusedActions << '\n';
  for (const auto& e : r.errors) out << "error " << Quote(e) << '\n';
  for (auto c : r.cursors) out << "cursor " << c << '\n';
  for (const auto& h : r.helpCalls)
    out << "help " << h.sequence << ' ' << OwnerName(h.owner) << ' ' << h.ownerTemplateId << ' ' << h.command << ' '
        << h.data << ' ' << Quote(h.file) << '\n';
  for (const auto& f : r.fileDialogs)
    out << "filedialog " << f.sequence << ' ' << OwnerName(f.owner) << ' ' << f.ownerTemplateId << ' ' << f.chosen << ' '
        << Quote(f.initialName) << ' ' << Quote(f.filter) << ' ' << Quote(f.path) << '\n';
  for (const auto& m : r.messageBoxes)
    out << "messagebox " << m.sequence << ' ' << OwnerName(m.owner) << ' ' << m.ownerTemplateId << ' ' << m.flags << ' '
        << m.answer << ' ' << Quote(m.caption) << ' ' << Quote(m.text) << '\n';
  for (const auto& d : r.dialogs) {
    out << "dialog " << d.sequence << ' ' << d.templateId << ' ' << OwnerName(d.owner) << ' ' << d.ownerTemplateId << ' '
        << d.result << ' ' << Quote(d.caption) << '\n';
    FormatView(out, "init", d.atInit);
    for (const auto& s : d.snapshots) FormatView(out, "snapshot", s);
    FormatView(out, "end", d.atEnd);
    out << "end-dialog\n";
  }
  return out.str();
}

bool ParseRecord(std::string_view text, ScriptRecord& record, std::string& error) {
  // Starts from an empty record, so reading into the same object twice does not mix two files.
  record = ScriptRecord();
  std::vector<std::string> t;
  int lineNo = 0;
  bool headerSeen = false;
  // These point at the element being filled, inside the vectors of record. A push_back may move
  // the elements, so whenever a vector grows the pointer into it is taken anew and the pointers to
  // deeper levels are reset.
  ShownDialog* dialog = nullptr;
  DialogView* view = nullptr;
  ControlView* control = nullptr;
  std::istringstream in{std::string(text)};
  std::string line;
  auto fail = [&](const std::string& why) {
    error = "record line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (!Tokenize(line, t)) return fail("broken quoting");
    if (t.empty()) continue;
    const std::string& k = t[0];
    // Reads token i as a number into a field of any integer type. A negative number is refused for
    // an unsigned field, where the cast would turn -1 into a huge value.
    auto num = [&](std::size_t i, auto& value) {
      using T = std::remove_reference_t<decltype(value)>;
      long long v = 0;
      if (i >= t.size() || !ParseInt(t[i], v)) return false;
      if (std::is_unsigned_v<T> && v < 0) return false;
      value = static_cast<T>(v);
      return true;
    };
    // The first line that is not blank must be the header with format number 1; nothing else is
    // accepted before it.
    if (!headerSeen) {
      if (k != "dvui-record" || t.size() != 2 || t[1] != "1") return fail("not a dialog record");
      headerSeen = true;
    } else if (k == "unused" && t.size() == 2) {
      if (!num(1, record.unusedActions)) return fail("bad count");
    } else if (k == "error" && t.size() == 2) {
      record.errors.push_back(t[1]);
    } else if (k == "cursor" && t.size() == 2) {
      std::uintptr_t c = 0;
      if (!num(1, c)) return fail("bad cursor");
      record.cursors.push_back(c);
    } else if (k == "help" && t.size() == 7) {
      HelpCall h;
      if (!num(1, h.sequence) || !ParseOwner(t[2], h.owner) || !num(3, h.ownerTemplateId) || !num(4, h.command) ||
          !num(5, h.data))
        return fail("bad help call");
      h.file = t[6];
      record.helpCalls.push_back(h);
    } else if (k == "filedialog" && t.size() == 8) {
      ShownFileDialog f;
      int chosen = 0;
      if (!num(1, f.sequence) || !ParseOwner(t[2], f.owner) || !num(3, f.ownerTemplateId) || !num(4, chosen))
        return fail("bad file dialog");
      f.chosen = chosen != 0;
      f.initialName = t[5];
      f.filter = t[6];
      f.path = t[7];
      record.fileDialogs.push_back(f);
    } else if (k == "messagebox" && t.size() == 8) {
      ShownMessageBox m;
      if (!num(1, m.sequence) || !ParseOwner(t[2], m.owner) || !num(3, m.ownerTemplateId) || !num(4, m.flags) ||
          !num(5, m.answer))
        return fail("bad message box");
      m.caption = t[6];
      m.text = t[7];
      record.messageBoxes.push_back(m);
    } else if (k == "dialog" && t.size() == 7) {
      ShownDialog d;
      if (!num(1, d.sequence) || !num(2, d.templateId) || !ParseOwner(t[3], d.owner) || !num(4, d.ownerTemplateId) ||
          !num(5, d.result))
        return fail("bad dialog");
      d.caption = t[6];
      record.dialogs.push_back(std::move(d));
      dialog = &record.dialogs.back();
      view = nullptr;
      control = nullptr;
    } else if (k == "view" && t.size() == 9 && dialog) {
      DialogView v;
      if (!num(2, v.templateId) || !num(3, v.focusId) || !num(4, v.rect.left) || !num(5, v.rect.top) ||
          !num(6, v.rect.right) || !num(7, v.rect.bottom))
        return fail("bad view");
      v.caption = t[8];
      if (t[1] == "init") {
        dialog->atInit = std::move(v);
        view = &dialog->atInit;
      } else if (t[1] == "end") {
        dialog->atEnd = std::move(v);
        view = &dialog->atEnd;
      } else if (t[1] == "snapshot") {
        dialog->snapshots.push_back(std::move(v));
        view = &dialog->snapshots.back();
      } else {
        return fail("bad view moment");
      }
      // Until the next control line no item is accepted, so an item cannot land on a control of
      // the previous view.
      control = nullptr;
    } else if (k == "control" && t.size() == 9 && view) {
      ControlView c;
      int enabled = 0, checked = 0, readOnly = 0;
      if (!num(1, c.id) || !ParseControlKind(t[2], c.kind) || !num(3, enabled) || !num(4, checked) ||
          !num(5, readOnly) || !num(6, c.current) || !num(7, c.limit))
        return fail("bad control");
      c.enabled = enabled != 0;
      c.checked = checked != 0;
      c.readOnly = readOnly != 0;
      c.text = t[8];
      view->controls.push_back(std::move(c));
      control = &view->controls.back();
    } else if (k == "item" && t.size() == 3 && control) {
      int marked = 0;
      if (!num(1, marked)) return fail("bad item");
      control->items.push_back(t[2]);
      control->marked.push_back(marked != 0);
    } else if (k == "end-dialog" && t.size() == 1 && dialog) {
      dialog = nullptr;
      view = nullptr;
      control = nullptr;
    } else {
      // Also reached when a known word has the wrong number of tokens or stands outside its
      // parent, such as a view after end-dialog.
      return fail("unexpected \"" + k + "\"");
    }
  }
  if (!headerSeen) return fail("empty record");
  return true;
}

bool ReadRecordFile(const std::string& path, ScriptRecord& record, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  // For an empty file nothing is copied, and ParseRecord then reports an empty record.
  std::ostringstream text;
  text << in.rdbuf();
  return ParseRecord(text.str(), record, error);
}

}  // namespace ui
