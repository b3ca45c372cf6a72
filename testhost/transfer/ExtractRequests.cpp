/*
 * Answers catalog requests from the host database as EBCDIC records. IsExtractText recognizes such
 * a text, ParseExtract turns it into an ExtractRequest, and RunExtract walks the libraries, files
 * or columns it selects and lays out a record for each. Libraries narrows the walk to what the
 * user may use before file authorities are looked at. Nothing is kept between calls, and a refusal
 * leaves as a thrown CRefusal with result 5.
 */
#include "testhost/transfer/ExtractRequests.h"

#include <algorithm>

#include "common/TransferLibrary.h"
#include "platform/AsciiText.h"
#include "platform/ByteOrder.h"
#include "testhost/transfer/ServiceMessages.h"

namespace testhost::transfer {
namespace {

namespace x = xferlib::extract;

// Takes letters only and leaves `at` on the first character after them, so "TABLES(AUT)" gives
// TABLES and leaves "(AUT)". Where no letter follows the blanks the word is empty. The result is a
// view into the text.
std::string_view NextWord(std::string_view text, std::size_t& at) {
  while (at < text.size() && platform::IsBlank(text[at])) ++at;
  std::size_t start = at;
  while (at < text.size() && platform::IsAsciiAlpha(text[at])) ++at;
  return text.substr(start, at - start);
}

// Lower case need not be accepted because Name converts to upper case first.
bool NameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || platform::IsAsciiDigit(c) || c == '_' || c == '#' || c == '$' || c == '@';
}

// A host name of 1-10 characters; with `generic` a '*' may end it (a prefix).
std::string Name(std::string_view text, bool generic, bool& isPrefix) {
  std::string name = platform::AsciiUpperCopy(text);
  isPrefix = false;
  // Has to come first: "*ALL" does not end in '*', so the checks below would refuse it. As an
  // empty prefix it matches every file.
  if (generic && name == "*ALL") {
    isPrefix = true;
    return "";
  }
  // "CUST*" becomes the prefix CUST. A lone "*" leaves an empty prefix, which the check below lets
  // through only because isPrefix is set.
  if (generic && !name.empty() && name.back() == '*') {
    isPrefix = true;
    name.pop_back();
  }
  // The length is taken without the '*', so ten characters and a '*' still pass.
  bool ok = name.size() <= 10 && (isPrefix || !name.empty()) && std::all_of(name.begin(), name.end(), NameCharacter) &&
            (name.empty() || !platform::IsAsciiDigit(name[0]));
  if (!ok) throw CRefusal{5, messages::NameNotValid(text)};
  return name;
}

bool MayUseLibrary(const CHostDatabase& db, const HostLibrary& l, const std::string& user) {
  return db.EffectiveAuthority(ObjectType::Library, l.name, l.name, user).read;
}

// The grant option alone does not count, so it does not make a file visible.
bool AnyAuthority(const Authority& a) { return a.read || a.add || a.update || a.del; }

void AppendText(std::vector<std::uint8_t>& out, const CHostCodePage& page, std::string_view text, std::size_t width) {
  page.AppendEbcdicPadded(text, width, out);
}

// Blanks fill the gap up to kTableTextAt and the rest up to kTableRecordSize, which keeps the text
// at its fixed offset.
ExtractRecord TableRecord(const HostFile& f, const CHostCodePage& page) {
  ExtractRecord r;
  AppendText(r.bytes, page, f.library + "/" + f.name, x::kTableNameSize);
  AppendText(r.bytes, page, "", x::kTableTextAt - x::kTableNameSize);
  AppendText(r.bytes, page, f.text, x::kTextSize);
  AppendText(r.bytes, page, "", x::kTableRecordSize - x::kTableTextAt - x::kTextSize);
  r.firstFieldLength = static_cast<std::uint16_t>(x::kTableNameSize);
  return r;
}

// Adds six characters behind the table record: grant option, a blank, then read, add, update and
// delete. A user who may only read gets "N YNNN".
void AppendAuthorities(ExtractRecord& r, const Authority& a, const CHostCodePage& page) {
  auto yes = [](bool b) { return b ? "Y" : "N"; };
  AppendText(r.bytes, page, yes(a.grantOption), 1);
  AppendText(r.bytes, page, "", 1);
  for (bool b : {a.read, a.add, a.update, a.del}) AppendText(r.bytes, page, yes(b), 1);
}

// SMALLINT and INTEGER share BIN; the length and digits in the column record tell them apart.
const char* FieldTypeName(const HostColumnType& t) {
  switch (t.type) {
    case HostType::Char: return "CHAR";
    case HostType::Varchar: return "VCHAR";
    case HostType::Decimal: return "PACK";
    case HostType::Numeric: return "ZONED";
    case HostType::Smallint:
    case HostType::Integer: return "BIN";
    case HostType::Float: return "FLOAT";
    case HostType::Date: return "DATE";
    case HostType::Time: return "TIME";
    case HostType::Timestamp: return "TSTMP";
  }
  return "";
}

ExtractRecord ColumnRecord(const HostColumn& c, const CHostCodePage& page) {
  ExtractRecord r;
  AppendText(r.bytes, page, c.name, x::kFieldNameSize);
  AppendText(r.bytes, page, FieldTypeName(c.type), x::kFieldTypeSize);
  // For the integers this is the number of digits that fit whatever they are: 9999 fits a
  // SMALLINT, 99999 does not.
  std::uint16_t digits = c.type.IsDecimal()                  ? c.type.precision
                         : c.type.type == HostType::Smallint ? 4
                         : c.type.type == HostType::Integer  ? 9
                                                             : 0;
  // Length, digits and scale go out as two-byte big-endian numbers, not as text in the page.
  for (std::uint16_t v :
       {c.type.ByteLength(), digits, static_cast<std::uint16_t>(c.type.IsDecimal() ? c.type.scale : 0)}) {
    std::uint8_t b[2];
    platform::StoreBigEndian16(b, v);
    r.bytes.insert(r.bytes.end(), b, b + 2);
  }
  AppendText(r.bytes, page, c.text, x::kTextSize);
  AppendText(r.bytes, page, c.nullable ? "YES" : "NO", 3);
  // Here the whole record counts as the first field, unlike the other records, where it is the
  // name alone.
  r.firstFieldLength = static_cast<std::uint16_t>(r.bytes.size());
  return r;
}

// The libraries the request names that the user may use, in name order.
std::vector<HostLibrary> Libraries(const ExtractRequest& q, const CHostDatabase& db, const std::string& user) {
  // A library asked for by name is refused with a reason when missing or not allowed; without a
  // name, libraries the user may not use are left out silently.
  if (!q.library.empty()) {
    const HostLibrary* l = db.FindLibrary(q.library);
    if (!l) throw CRefusal{5, messages::LibraryNotFound(q.library)};
    if (!MayUseLibrary(db, *l, user)) throw CRefusal{5, messages::LibraryNotAuthorized(q.library)};
    return {*l};
  }
  std::vector<HostLibrary> out;
  for (const HostLibrary& l : db.Libraries())
    if (MayUseLibrary(db, l, user)) out.push_back(l);
  // The order decides results too: EXTRACT COLUMNS without a library takes the first one that
  // holds the file.
  std::sort(out.begin(), out.end(), [](const HostLibrary& a, const HostLibrary& b) { return a.name < b.name; });
  return out;
}

// A name shorter than the prefix does not match, and an empty prefix matches every name.
bool FileMatches(const ExtractRequest& q, const HostFile& f) {
  if (q.generic) return f.name.compare(0, q.file.size(), q.file) == 0;
  return q.file.empty() || f.name == q.file;
}

}  // namespace

bool IsExtractText(std::string_view text) {
  std::size_t at = 0;
  return platform::EqualIgnoringCase(NextWord(text, at), "EXTRACT");
}

// "EXTRACT TABLES(AUT) SALES/CU*" gives Authorities, library SALES, file CU and generic set. Names
// are only checked for form here; whether they exist is found out by RunExtract.
ExtractRequest ParseExtract(std::string_view text) {
  ExtractRequest q;
  std::size_t at = 0;
  NextWord(text, at);  // EXTRACT
  std::string_view what = NextWord(text, at);
  bool columns = platform::EqualIgnoringCase(what, "COLUMNS");
  if (!columns && !platform::EqualIgnoringCase(what, "TABLES")) throw CRefusal{5, messages::RequestNotRecognized(text)};
  std::string_view rest = platform::Trim(text.substr(at));
  // Only TABLES takes (AUT). After COLUMNS it stays in the rest and is refused as a name, because
  // of its parentheses.
  if (!columns && platform::StartsWithIgnoringCase(rest, "(AUT)")) {
    q.kind = ExtractKind::Authorities;
    rest = platform::Trim(rest.substr(5));
  } else {
    q.kind = columns ? ExtractKind::Columns : ExtractKind::Tables;
  }
  // What remains must be one word, so blanks around the slash are refused.
  if (rest.find_first_of(" \t") != std::string_view::npos) throw CRefusal{5, messages::RequestNotRecognized(text)};
  if (rest.empty()) {
    if (columns) throw CRefusal{5, messages::RequestNotRecognized(text)};
    // A bare TABLES lists libraries, but a bare TABLES(AUT) stays Authorities and covers the files
    // of every library the user may use.
    if (q.kind == ExtractKind::Tables) q.kind = ExtractKind::Libraries;
    return q;
  }
  bool prefix = false;
  if (std::size_t slash = rest.find('/'); slash != std::string_view::npos) {
    // A library cannot be generic. An empty one, as in "/FILE", is refused by Name.
    q.library = Name(rest.substr(0, slash), false, prefix);
    std::string_view file = rest.substr(slash + 1);
    if (!file.empty())
      q.file = Name(file, !columns, q.generic);
    else if (columns)
      throw CRefusal{5, messages::RequestNotRecognized(text)};
  } else {
    q.file = Name(rest, !columns, q.generic);
  }
  return q;
}

std::vector<ExtractRecord> RunExtract(const ExtractRequest& q, const CHostDatabase& db, const std::string& user,
                                      const CHostCodePage& page) {
  std::vector<ExtractRecord> out;
  if (q.kind == ExtractKind::Libraries) {
    for (const HostLibrary& l : Libraries(q, db, user)) {
      ExtractRecord r;
      AppendText(r.bytes, page, l.name, x::kLibraryNameSize);
      AppendText(r.bytes, page, "", x::kLibraryTextAt - x::kLibraryNameSize);
      AppendText(r.bytes, page, l.text, x::kTextSize);
      r.firstFieldLength = static_cast<std::uint16_t>(x::kLibraryNameSize);
      out.push_back(std::move(r));
    }
    return out;
  }
  if (q.kind == ExtractKind::Columns) {
    for (const HostLibrary& l : Libraries(q, db, user)) {
      const HostFile* f = db.FindFile(l.name, q.file);
      if (!f) continue;
      // The first library that holds the file settles the answer: without authority there the
      // request is refused, and later libraries are not tried.
      if (!AnyAuthority(db.EffectiveAuthority(ObjectType::File, f->library, f->name, user)))
        throw CRefusal{5, messages::FileNotAuthorized(f->library, f->name)};
      for (const HostColumn& c : f->columns) out.push_back(ColumnRecord(c, page));
      return out;
    }
    throw CRefusal{5, messages::FileNotFound(q.library.empty() ? "*LIBL" : q.library, q.file)};
  }
  for (const HostLibrary& l : Libraries(q, db, user)) {
    std::vector<const HostFile*> files = db.Files(l.name);
    std::sort(files.begin(), files.end(), [](const HostFile* a, const HostFile* b) { return a->name < b->name; });
    for (const HostFile* f : files) {
      if (!FileMatches(q, *f)) continue;
      Authority a = db.EffectiveAuthority(ObjectType::File, f->library, f->name, user);
      // Files without any authority are passed over, so the answer can be an empty list where
      // COLUMNS would refuse.
      if (!AnyAuthority(a)) continue;
      ExtractRecord r = TableRecord(*f, page);
      if (q.kind == ExtractKind::Authorities) AppendAuthorities(r, a, page);
      out.push_back(std::move(r));
    }
  }
  return out;
}

}  // namespace testhost::transfer
