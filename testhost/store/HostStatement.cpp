/*
 * Compiles a requester's SQL into a sqlite3 statement, runs it and turns storage failures into
 * host SQLCODEs. Prepare translates the text, checks the user's authorities on the files the
 * translation lists, then compiles under an authorizer that judges each table, function and action
 * storage reports. GRANT and REVOKE leave Prepare without a sqlite3 statement, and RunGrant
 * carries them out from the translation alone. Other statements are bound through Handle, then
 * driven by Step for queries or Execute for data changes, with Reset before new bindings.
 */
#include "testhost/store/HostStatement.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "platform/AsciiText.h"
#include "testhost/store/SqlError.h"

namespace testhost {
namespace {

// What a requester's statement may touch in storage: the host's files, each as far as the
// signed-on user's authorities go, and the host's functions. Storage names every table it
// reads or writes, whatever way the text reached it (a FROM, an IN, a common table
// expression), so the checks here hold for every table of the statement.
struct AuthorizerState {
  AuthorizerState(const CHostDatabase& database, const std::string& signedOn, StatementKind statementKind)
      : db(database), user(signedOn), kind(statementKind) {}
  // References, not copies: the state must not outlive the database or the user name, so Prepare
  // keeps it on its stack for one compilation.
  const CHostDatabase& db;
  const std::string& user;
  StatementKind kind;
  std::string deniedFunction;
  bool deniedOther = false;
  std::optional<CSqlError> deniedAuthority;
  std::map<std::pair<std::string, int>, bool> checked;  // (table, action) -> allowed
};

// Built once, in lower case because Authorize lowers a name before the lookup. Functions with the
// host_ prefix pass without an entry; a function outside both groups makes Prepare fail with
// NotFound.
const std::set<std::string>& AllowedFunctions() {
  static const std::set<std::string> names = [] {
    std::set<std::string> s = {"typeof", "length"};
    const char* fns[] = {"abs", "acos", "asin", "atan", "atan2", "atanh", "cos", "cosh", "sin", "sinh", "tan", "tanh",
                         "sqrt", "exp", "ln", "log10", "power", "avg", "count", "max", "min", "sum", "coalesce",
                         "lower", "upper", "nullif", "round", "ltrim", "rtrim", "substr", "instr", "like"};
    for (const char* f : fns) s.insert(f);
    return s;
  }();
  return names;
}

std::string Lower(std::string s) {
  for (char& c : s) c = platform::AsciiLower(c);
  return s;
}

// A table action on "LIBRARY/FILE": the file must exist and the user needs the library's use
// and the file's authority for the action. A write is allowed only in a statement of its kind.
bool AllowTable(AuthorizerState& state, int action, std::string_view table) {
  // "LIB/CUSTORD" splits into LIB and CUSTORD. A name without a slash, such as storage's own
  // sqlite_master, is no host file and is refused.
  auto slash = table.find('/');
  if (slash == std::string_view::npos) return false;
  const HostFile* file = state.db.FindFile(table.substr(0, slash), table.substr(slash + 1));
  if (!file) return false;
  // An INSERT may read other files in a subquery, but a delete or update action inside it is
  // refused whatever the user's authorities.
  bool write = action != SQLITE_READ;
  if (write && !((action == SQLITE_INSERT && state.kind == StatementKind::Insert) ||
                 (action == SQLITE_UPDATE && state.kind == StatementKind::Update) ||
                 (action == SQLITE_DELETE && state.kind == StatementKind::Delete)))
    return false;
  // The library comes before the file, so a user who may not use the library gets an error naming
  // the library, not the file.
  Authority lib = state.db.EffectiveAuthority(ObjectType::Library, file->library, file->library, state.user);
  if (!lib.read) {
    state.deniedAuthority = sqlcodes::NotAuthorized(file->library, "QSYS", "LIB");
    return false;
  }
  Authority a = state.db.EffectiveAuthority(ObjectType::File, file->library, file->name, state.user);
  bool allowed = action == SQLITE_READ     ? a.read
                 : action == SQLITE_INSERT ? a.add
                 : action == SQLITE_UPDATE ? a.update
                                           : a.del;
  if (!allowed) state.deniedAuthority = sqlcodes::NotAuthorized(file->name, file->library, "FILE");
  return allowed;
}

// The sqlite3 authorizer callback. SQLITE_DENY makes the compilation fail with a general message,
// so the precise reason is left in the state for Prepare to throw. An action without a case here,
// such as ATTACH or CREATE, ends in denial.
int Authorize(void* data, int action, const char* a1, const char* a2, const char*, const char*) {
  auto* state = static_cast<AuthorizerState*>(data);
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
      if (!a1) break;
      // Storage asks once per column read: the answer per table and action is kept.
      auto [it, added] = state->checked.try_emplace({a1, action}, false);
      // try_emplace enters false first, so AllowTable runs once per table and action; reading ten
      // columns of one file costs one authority lookup.
      if (added) it->second = AllowTable(*state, action, a1);
      if (it->second) return SQLITE_OK;
      if (!state->deniedAuthority) state->deniedOther = true;
      return SQLITE_DENY;
    }
    case SQLITE_FUNCTION: {
      // For SQLITE_FUNCTION the name arrives in the second argument, not the first. It is matched
      // in lower case but kept for the error as storage gave it.
      std::string name = Lower(a2 ? a2 : "");
      if (AllowedFunctions().count(name) || name.rfind("host_", 0) == 0) return SQLITE_OK;
      state->deniedFunction = a2 ? a2 : "";
      return SQLITE_DENY;
    }
    default: break;
  }
  state->deniedOther = true;
  return SQLITE_DENY;
}

// The text behind the prefix, or only the quoted part if a quote follows: near "FORM": syntax
// error with prefix "near " gives FORM. An absent prefix gives an empty string.
std::string After(const std::string& msg, const std::string& prefix) {
  auto pos = msg.find(prefix);
  if (pos == std::string::npos) return "";
  std::string rest = msg.substr(pos + prefix.size());
  if (!rest.empty() && rest.front() == '"') {
    auto end = rest.find('"', 1);
    return rest.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  return rest;
}

// Cuts at the last dot: LIB/CUSTORD.CUSNUM becomes CUSNUM.
std::string Unqualified(std::string name) {
  auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

}  // namespace

// Reads the connection's latest message, so call it before another call on the handle replaces
// that message. Host function errors are tried first, then constraints by result code, then known
// message texts. A null statement is accepted; duplicate key errors then carry no file name.
CSqlError StorageError(sqlite3* db, int rc, const TranslatedStatement* st) {
  std::string msg = sqlite3_errmsg(db);
  if (msg.rfind("HOST:", 0) == 0) {
    // A host function's own failure: HOST:<sqlcode>:<sqlstate>:<text>
    int code = 0;
    // Room for five characters of SQLSTATE and the terminator. HOST:-802:22003:text yields -802
    // and 22003; unless both parts parse, the message goes on to the tests below.
    char state[6] = {0};
    if (std::sscanf(msg.c_str(), "HOST:%d:%5[0-9A-Z]", &code, state) == 2) return CSqlError(code, state);
  }
  // Extended result codes keep the primary code in the low byte: 2067, a unique violation, masks
  // to 19, SQLITE_CONSTRAINT.
  int primary = rc & 0xFF;
  if (primary == SQLITE_CONSTRAINT) {
    if (msg.find("NOT NULL constraint failed") != std::string::npos)
      return sqlcodes::NullNotAllowed(Unqualified(After(msg, "failed: ")));
    if (msg.find("UNIQUE constraint failed") != std::string::npos || msg.find("PRIMARY KEY") != std::string::npos) {
      // The error names the first file the statement adds to or updates.
      if (st)
        for (const auto& u : st->files)
          if (u.add || u.update) return sqlcodes::DuplicateKey(u.file->name, u.file->library);
      return CSqlError(-803, "23505");
    }
    std::string check = After(msg, "CHECK constraint failed: ");
    // A check named CHECK_DECCOL guards column DECCOL, so the six characters of the prefix are
    // dropped. The column's type selects the error: text means too long, a date or time type means
    // a bad date or time value, and any other or unknown column means a conversion error.
    if (check.rfind("CHECK_", 0) == 0) {
      std::string column = check.substr(6);
      if (st)
        for (const auto& u : st->files)
          if (u.add || u.update)
            if (const HostColumn* c = u.file->FindColumn(column)) {
              if (c->type.IsText()) return sqlcodes::ValueTooLong(column);
              if (c->type.IsDateTime()) return sqlcodes::DateTimeValue(column);
            }
      return sqlcodes::Conversion(column);
    }
    return CSqlError(-545, "23513", {check});
  }
  if (msg.rfind("no such column: ", 0) == 0) return sqlcodes::ColumnNotFound(Unqualified(After(msg, "no such column: ")));
  if (msg.rfind("ambiguous column name: ", 0) == 0) return CSqlError(-203, "42702", {Unqualified(After(msg, "name: "))});
  if (msg.rfind("no such function: ", 0) == 0) return sqlcodes::NotFound(After(msg, "function: "), "*LIBL", "N");
  if (msg.find("syntax error") != std::string::npos) {
    std::string near = After(msg, "near ");
    return sqlcodes::Syntax(near.empty() ? "<END-OF-STATEMENT>" : near);
  }
  if (msg.find("incomplete input") != std::string::npos) return sqlcodes::Syntax("<END-OF-STATEMENT>");
  if (msg.find("parser stack overflow") != std::string::npos || msg.find("tree is too large") != std::string::npos ||
      msg.find("too many terms") != std::string::npos)
    return sqlcodes::TooComplex();
  if (msg.find("misuse of aggregate") != std::string::npos) return CSqlError(-120, "42903");
  if (msg.find("wrong number of arguments") != std::string::npos) return CSqlError(-170, "42605", {After(msg, "function ")});
  if (msg.find("integer overflow") != std::string::npos) return sqlcodes::Conversion("overflow");
  if (msg.find("columns but") != std::string::npos || msg.find("values for") != std::string::npos)
    return CSqlError(-117, "42802");
  if (msg.find("ORDER BY term") != std::string::npos) return CSqlError(-208, "42707");
  return sqlcodes::SystemError(msg);
}

// The sqlite3 statement is null for GRANT and REVOKE. ParameterCount and Reset allow for that;
// Step and Execute need a compiled statement.
CHostStatement::CHostStatement(CHostDatabase& db, std::string text, TranslatedStatement translation, SqliteStatement stmt)
    : db_(db), text_(std::move(text)), translation_(std::move(translation)), stmt_(std::move(stmt)) {}

CHostStatement::~CHostStatement() = default;

std::unique_ptr<CHostStatement> CHostStatement::Prepare(CHostDatabase& db, std::string_view text, const SessionNames& names) {
  TranslatedStatement tr = TranslateHostSql(text, names, db);
  if (tr.kind == StatementKind::DeclareCursor || tr.kind == StatementKind::NotSupported) throw sqlcodes::NotAllowed();
  if (tr.kind == StatementKind::Grant || tr.kind == StatementKind::Revoke)
    return std::unique_ptr<CHostStatement>(new CHostStatement(db, std::string(text), std::move(tr), nullptr));
  // Authorities are settled during preparation; Step and Execute do not consult them again. This
  // pass uses the translator's list, and the authorizer repeats the check for the tables storage
  // finds.
  for (const FileUse& u : tr.files) {
    const HostFile& f = *u.file;
    Authority lib = db.EffectiveAuthority(ObjectType::Library, f.library, f.library, names.user);
    Authority file = db.EffectiveAuthority(ObjectType::File, f.library, f.name, names.user);
    if (!lib.read) throw sqlcodes::NotAuthorized(f.library, "QSYS", "LIB");
    if ((u.read && !file.read) || (u.add && !file.add) || (u.update && !file.update) || (u.del && !file.del))
      throw sqlcodes::NotAuthorized(f.name, f.library, "FILE");
  }
  AuthorizerState state(db, names.user, tr.kind);
  sqlite3* h = db.Handle();
  // The authorizer belongs to the connection but points at a local variable, so it is removed
  // straight after the compilation, before anything can throw. Left in place, the next compilation
  // on this connection would use a dead state.
  sqlite3_set_authorizer(h, Authorize, &state);
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(h, tr.sql.c_str(), static_cast<int>(tr.sql.size()), SQLITE_PREPARE_PERSISTENT, &raw, &tail);
  sqlite3_set_authorizer(h, nullptr, nullptr);
  // Takes ownership before the checks below, so their exceptions release the statement.
  SqliteStatement stmt(raw);
  if (rc != SQLITE_OK) {
    if (!state.deniedFunction.empty()) throw sqlcodes::NotFound(state.deniedFunction, "*LIBL", "N");
    if (state.deniedAuthority) throw *state.deniedAuthority;
    if (state.deniedOther) throw sqlcodes::NotAllowed();
    throw StorageError(h, rc, &tr);
  }
  // Storage succeeds with a null statement when the text is empty or holds only comments.
  if (!stmt) throw sqlcodes::Syntax("<END-OF-STATEMENT>");
  // Only blanks may follow the first statement; a second one is a syntax error. The tail points
  // into tr.sql, so this must run before tr is moved.
  for (; tail && *tail; ++tail)
    if (*tail != ' ') throw sqlcodes::Syntax(tail);
  std::unique_ptr<CHostStatement> s(new CHostStatement(db, std::string(text), std::move(tr), std::move(stmt)));
  s->Describe();
  return s;
}

// Fills the columns of a query; other kinds have none. A type comes from the file's own column
// when storage can trace the result to one, else from the translator's select item, else it is a
// nullable VARCHAR(254).
void CHostStatement::Describe() {
  if (translation_.kind != StatementKind::Query) return;
  sqlite3_stmt* s = stmt_.get();
  int n = sqlite3_column_count(s);
  for (int i = 0; i < n; ++i) {
    ResultColumn col;
    const char* name = sqlite3_column_name(s, i);
    col.name = name ? name : "";
    const char* table = sqlite3_column_table_name(s, i);
    const char* origin = sqlite3_column_origin_name(s, i);
    const HostColumn* hc = nullptr;
    if (table && origin) {
      std::string_view t(table);
      auto slash = t.find('/');
      if (slash != std::string_view::npos)
        if (const HostFile* f = db_.FindFile(t.substr(0, slash), t.substr(slash + 1))) hc = f->FindColumn(origin);
    }
    auto idx = static_cast<std::size_t>(i);
    // Null when the translator's list is incomplete or too short, since positions then cannot be
    // matched. A pointer to an empty optional means the item is known but its type is not.
    const std::optional<ResultColumnType>* typed =
        translation_.selectTypesComplete && idx < translation_.selectTypes.size() ? &translation_.selectTypes[idx] : nullptr;
    if (hc) {
      col.type = hc->type;
      // An outer join supplies nulls for unmatched rows, even in a column defined as not nullable.
      col.nullable = hc->nullable || translation_.outerJoin;
      col.label = hc->heading;
      col.text = hc->text;
    } else if (typed && *typed) {
      col.type = (*typed)->type;
      col.nullable = (*typed)->nullable;
      if (!(*typed)->name.empty()) col.name = (*typed)->name;
      else {
        char number[16];
        // An unnamed expression is called by its position from 1: the third column becomes 00003.
        std::snprintf(number, sizeof number, "%05d", i + 1);
        col.name = number;
      }
    } else {
      col.type = HostColumnType::Varchar(254);
      col.nullable = true;
      if (!typed) {
        // The select item is not known: keep storage's name only when it is a plain word.
        bool plain = !col.name.empty() && col.name.size() <= 30;
        // TOTAL is kept, while count(*) fails on its parenthesis and gets a position number
        // instead.
        for (char c : col.name) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#' || c == '$' || c == '@');
        if (!plain) {
          char number[16];
          std::snprintf(number, sizeof number, "%05d", i + 1);
          col.name = number;
        }
      }
    }
    if (col.name.size() > 30) col.name.resize(30);
    columns_.push_back(std::move(col));
  }
}

int CHostStatement::ParameterCount() const { return stmt_ ? sqlite3_bind_parameter_count(stmt_.get()) : 0; }

void CHostStatement::Reset() {
  if (!stmt_) return;
  // sqlite3_reset keeps the bindings, so they are cleared separately and old values cannot reach
  // the next run.
  sqlite3_reset(stmt_.get());
  sqlite3_clear_bindings(stmt_.get());
}

bool CHostStatement::Step() {
  int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The error is built before the reset. At the end of the rows no reset happens here; the caller
  // uses Reset.
  CSqlError e = StorageError(db_.Handle(), rc, &translation_);
  sqlite3_reset(stmt_.get());
  throw e;
}

std::int64_t CHostStatement::Execute() {
  sqlite3* h = db_.Handle();
  for (;;) {
    int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) continue;
    if (rc == SQLITE_DONE) break;
    CSqlError e = StorageError(h, rc, &translation_);
    sqlite3_reset(stmt_.get());
    throw e;
  }
  // The count belongs to the connection's latest data change, so it is read before anything else
  // can run there. An UPDATE that matches no row answers 0.
  std::int64_t changed = sqlite3_changes64(h);
  sqlite3_reset(stmt_.get());
  return changed;
}

void RunGrant(CHostDatabase& db, const TranslatedStatement& st, const std::string& user) {
  bool grant = st.kind == StatementKind::Grant;
  for (const auto& [library, object] : st.objects) {
    const char* typeName = ObjectTypeName(st.objectType);
    if (!db.FindLibrary(library)) throw sqlcodes::NotFound(library, "QSYS", "LIB");
    if (st.objectType == ObjectType::Package ? !db.FindPackage(library, object) : !db.FindFile(library, object))
      throw sqlcodes::NotFound(object, library, typeName);
    // The single grantOption flag decides for GRANT and REVOKE alike, whichever privileges are
    // listed.
    Authority mine = db.EffectiveAuthority(st.objectType, library, object, user);
    if (!mine.grantOption) throw sqlcodes::NotAuthorized(object, library, typeName);
    for (const auto& grantee : st.grantees) {
      // Starts from the grantee's own record for this object, not from EffectiveAuthority; without
      // a record every flag is false.
      Authority current{};
      for (const auto& a : db.Authorities())
        if (a.type == st.objectType && a.library == library && a.object == object && a.user == grantee) current = a.authority;
      Authority change{};
      for (const auto& p : st.privileges) {
        // ALL leaves grantOption out, because only withGrantOption can add it.
        if (p == "ALL") change = Authority{true, true, true, true, false};
        if (p == "SELECT" || p == "EXECUTE") change.read = true;
        if (p == "INSERT") change.add = true;
        if (p == "UPDATE") change.update = true;
        if (p == "DELETE") change.del = true;
      }
      // With read and update held, granting INSERT gives read, add and update, while revoking
      // UPDATE leaves read. Privileges that were not held are revoked without an error.
      Authority result = current;
      if (grant) {
        result = current | change;
        result.grantOption = current.grantOption || st.withGrantOption;
      } else {
        result.read = current.read && !change.read;
        result.add = current.add && !change.add;
        result.update = current.update && !change.update;
        result.del = current.del && !change.del;
      }
      // A record with no flag left is removed, not stored empty.
      if (result == Authority{}) db.RemoveAuthority(st.objectType, library, object, grantee);
      else db.SetAuthority({st.objectType, library, object, grantee, result});
    }
  }
}

}  // namespace testhost
