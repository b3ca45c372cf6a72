// The names that catalog functions are given: reading an argument, its search-pattern escapes,
// the qualifier cut, the resolution of qualifier, owner and table name to one host library and
// one file, and the checks that keep a name from changing the request it is written into.
#pragma once

#include <sql.h>

#include <string>
#include <string_view>

namespace catalog {

// An argument as text: a null pointer and a negative length other than SQL_NTS give the empty
// text, SQL_NTS the text up to its NUL, any other length that many characters.
std::string ArgumentText(const SQLCHAR* text, SQLSMALLINT length);

// Each backslash dropped, the character after it kept as it is (a backslash at the end goes).
std::string RemoveBackslashEscapes(std::string_view text);

// An argument as the catalog functions keep it: read, its escapes dropped, upper-cased.
std::string CatalogName(const SQLCHAR* text, SQLSMALLINT length);

// The qualifier before its first ',' or, when a '.' comes first, before that '.'; a separator in
// the first position cuts nothing (",X.Y" gives ",X"; ".A,B" stays whole).
std::string QualifierCut(std::string_view qualifier);

struct ResolvedNames {
  std::string library;
  std::string file;
};

// The library and file that a catalog function's qualifier, owner and table name name, for a
// connection with this user id and library list; both upper-cased. An owner that is neither
// "%" nor the user id gives way to the qualifier (or the library list) unless that names the
// same library; a table name "LIB.FILE" names its own library when nothing else does.
ResolvedNames ResolveNames(std::string_view qualifier, std::string_view owner, std::string_view table,
                           std::string_view userId, std::string_view database);

// Whether a name can be written into a request: host name characters (letters, digits, '_',
// '$', '#', '@', and bytes from 0x80 up) and the pattern character '%'. The empty name passes.
// A name that fails can name nothing on the host.
bool IsRequestName(std::string_view name);

// A text inside single quotes of a request, its quotes doubled.
std::string QuotedLiteral(std::string_view text);

// Whether name matches an SQL LIKE pattern: '%' any run, '_' any one character, and '\' taking
// the next character as it is. The empty pattern matches every name.
bool MatchesPattern(std::string_view name, std::string_view pattern);

}  // namespace catalog
