/*
 * Keeps the library's message texts in two constant tables and builds the readable text of an SQL
 * error or warning from them. FormatSqlMessage splits the token text that came with the error,
 * picks a template by SQLCODE, or by SQLSTATE when the code is 0, puts the tokens in place of the
 * & markers and appends both codes. Ids tie the tables together: 200 to 478 belong to the SQLCODE
 * messages, and LoadText picks the table by that range alone. Nothing here changes at run time, so
 * calls may come in any order, and the views handed out refer to string literals that need no
 * owner.
 */
#include "drda/DrdaMessages.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/AsciiText.h"

namespace drda {
namespace {

// One message template. The markers &1 to &9 in the text stand for the tokens of the error,
// counted from 1. The sign of the SQLCODE is part of the key: 180 has id 207 and -180 has id 283,
// although their texts are the same. Lookups by code and by id both stop at the first match, so a
// second entry with the same code or id would never be found.
struct CSqlcodeMessage {
  std::int32_t sqlcode;
  int id;
  const char* text;
};

// The SQLCODEs in table order; they take the ids 200, 201, 202, 203, 205, ... 478.
constexpr CSqlcodeMessage kSqlcodeMessages[] = {
    {12, 200, "Correlation without qualification occurred for column &1 to table &2."},
    {30, 201, "Number of host variables less than result values."},
    {88, 202, "POSITION clause of &1 in &2 not valid."},
    {100, 203, "Row not found for &1."},
    {138, 205, "Argument &1 of SUBSTR function not valid."},
    {178, 206, "ALTER TABLE did not change any columns of &1 in &2."},
    {180, 207, "Syntax of date, time, or timestamp value not valid."},
    {181, 208, "Value in date, time, or timestamp string not valid."},
    {183, 209, "Result of date or timestamp expression not valid."},
    {191, 210, "Mixed data not properly formed."},
    {204, 211, "&1 in &2 type *&3 not found."},
    {304, 212, "Conversion error in assignment to host variable &2."},
    {326, 213, "Too many host variables specified."},
    {331, 214, "Characters conversion cannot be performed."},
    {335, 215, "Characters conversion has resulted in substitution characters."},
    {445, 216, "Value of parameter &4 in procedure &1 in &2 too long."},
    {551, 217, "Not authorized to object &1 in &2 type *&3."},
    {552, 218, "Not authorized to &1."},
    {569, 219, "Not all requested privileges revoked from object &1 in &2 type *&3."},
    {570, 220, "Not all requested privileges to object &1 in &2 type *&3 granted."},
    {595, 221, "Commit level &1 escalated to &2 lock."},
    {596, 222, "Error occurred during DISCONNECT of relational database &1."},
    {645, 223, "WITH DEFAULT ignored for column &1."},
    {802, 224, "Data conversion or data mapping error."},
    {863, 225, "Only SBCS characters allowed to relational database &1."},
    {990, 226, "Outstanding current changes at commit boundary."},
    {7905, 227, "Trigger &1 in &2 created, but is not functional."},
    {-7, 228, "Character &1 not valid in SQL statement."},
    {-10, 229, "String constant beginning &1 not delimited."},
    {-29, 230, "INTO clause missing from embedded statement."},
    {-51, 231, "Cursor or procedure &1 previously declared."},
    {-60, 232, "Value &3 for argument &1 of &2 function not valid."},
    {-80, 233, "Statement contains too many table references."},
    {-84, 234, "SQL statement not allowed."},
    {-90, 235, "Host variable not permitted here."},
    {-101, 236, "SQL statement too long or complex."},
    {-102, 237, "String constant beginning with &1 too long."},
    {-103, 238, "Numeric constant &1 not valid."},
    {-104, 239, "Token &1 was not valid. Valid tokens: &2."},
    {-105, 240, "Mixed or graphic string constant not valid."},
    {-106, 241, "Not enough operands in expression."},
    {-107, 242, "&1 too long. Maximum &2 characters."},
    {-109, 243, "&1 clause not allowed."},
    {-110, 244, "Hexadecimal constant beginning &1 not valid."},
    {-111, 245, "Column function does not name a column."},
    {-112, 246, "Argument of function &1 has a column function."},
    {-113, 247, "Name &1 not allowed."},
    {-114, 248, "Relational database &1 not the same as current server &2."},
    {-115, 249, "Comparison operator &1 not valid."},
    {-117, 250, "Statement inserts wrong number of values."},
    {-118, 251, "Table &1 in &2 also specified in a FROM clause."},
    {-119, 252, "Column &1 in HAVING clause not in GROUP BY."},
    {-120, 253, "Column function not allowed."},
    {-121, 254, "Duplicate column name &1 in INSERT or UPDATE."},
    {-122, 255, "Column specified in SELECT list not valid."},
    {-125, 256, "ORDER BY column number &1 not valid."},
    {-128, 257, "Use of NULL is not valid."},
    {-129, 258, "Too many tables in SQL statement."},
    {-130, 259, "Escape character &1 or LIKE pattern not valid."},
    {-131, 260, "Operands of LIKE not compatible or not valid."},
    {-132, 261, "LIKE predicate not valid."},
    {-133, 262, "Operator on correlated column in SQL function not valid."},
    {-134, 263, "Improper use of long string column &1 or a host variable of maximum length greater than &2."},
    {-136, 264, "Key or sort column too long."},
    {-137, 265, "Result too long."},
    {-138, 266, "Argument &1 of SUBSTR function not valid."},
    {-144, 267, "Section number not valid."},
    {-145, 268, "Recursion not supported for an application server other than the AS/400 system."},
    {-150, 269, "View or logical file &1 in &2 read-only."},
    {-151, 270, "Column &1 in table &2 in &3 cannot be updated."},
    {-152, 271, "Constraint type not valid for constraint &1 in &2."},
    {-153, 272, "Column list required for CREATE VIEW."},
    {-154, 273, "UNION and UNION ALL for CREATE VIEW not valid."},
    {-156, 274, "&1 in &2 not a table."},
    {-157, 275, "&1 in &2 not a table."},
    {-158, 276, "Number of columns specified not consistent."},
    {-159, 277, "&1 in &2 not correct type."},
    {-160, 278, "WITH CHECK OPTION not allowed for view &1 in &2."},
    {-161, 279, "INSERT or UPDATE not allowed because a resulting row does not satisfy the view definition."},
    {-170, 280, "Number of arguments for function &1 not valid."},
    {-171, 281, "Argument &1 of function &2 not valid."},
    {-175, 282, "COMMIT failed."},
    {-180, 283, "Syntax of date, time, or timestamp value not valid."},
    {-181, 284, "Value in date, time, or timestamp string not valid."},
    {-182, 285, "A date, time, or timestamp expression not valid."},
    {-183, 286, "Result of date or timestamp expression not valid."},
    {-184, 287, "Parameter marker in expression with date or time."},
    {-187, 288, "Use of a special register is not valid."},
    {-188, 289, "&1 is not a valid string representation of a name."},
    {-189, 290, "Coded character set identifier &1 not valid."},
    {-191, 291, "Mixed data not properly formed."},
    {-192, 292, "Argument of TRANSLATE function not valid."},
    {-197, 293, "Column &1 cannot be qualified."},
    {-198, 294, "SQL statement empty or blank."},
    {-199, 295, "Keyword &1 not expected. Valid tokens: &2."},
    {-203, 296, "Column &1 is ambiguous."},
    {-204, 297, "&2 in &1 type *&3 not found."},
    {-205, 298, "Column &1 not in table &2 in &3."},
    {-206, 299, "Column &1 not in specified tables."},
    {-208, 300, "ORDER BY column &1 not in results table."},
    {-212, 301, "Duplicate table designator &1 not valid."},
    {-221, 302, "Number of rows &1 not valid."},
    {-225, 303, "FETCH statement for &1 not valid."},
    {-226, 304, "Current row deleted or moved for cursor &1."},
    {-227, 305, "FETCH not valid, cursor &1 in unknown position."},
    {-228, 306, "FOR UPDATE OF clause not valid with a scrollable cursor &1."},
    {-231, 307, "Current position of cursor &1 not valid for FETCH of the current row."},
    {-250, 308, "Local relational database not defined in the directory."},
    {-251, 309, "Character in relational database name &1 is not valid."},
    {-301, 310, "Input host variable &2 or argument &1 not valid."},
    {-302, 311, "Conversion error on input host variable &2."},
    {-303, 312, "Host variable &1 not compatible with SELECT item."},
    {-304, 313, "Conversion error in assignment to host variable &2."},
    {-305, 314, "Indicator variable required."},
    {-306, 315, "Number of host variables not valid."},
    {-311, 316, "Length in a varying-length host variable not valid."},
    {-312, 317, "Host variable &1 not defined or not usable."},
    {-313, 318, "Number of host variables not valid."},
    {-330, 319, "Character conversion cannot be performed."},
    {-331, 320, "Character conversion cannot be performed."},
    {-332, 321, "Character conversion between CCSID &1 and CCSID &2 not valid."},
    {-334, 322, "Characters conversion between CCSIDs &1 and &2 not possible."},
    {-401, 323, "Comparison operator &1 operands not compatible."},
    {-402, 324, "&1 use not valid."},
    {-404, 325, "Value for column &1 too long."},
    {-405, 326, "Numeric constant &1 out of range."},
    {-406, 327, "Conversion error on assignment to column &2."},
    {-407, 328, "Null values not allowed in column &1."},
    {-408, 329, "Value for column &1 not compatible."},
    {-410, 330, "Floating point literal &1 not valid."},
    {-412, 331, "Subquery with more than one result column not valid."},
    {-414, 332, "Column &1 not valid in LIKE predicate."},
    {-415, 333, "UNION operands not compatible."},
    {-417, 334, "Combination of parameter markers not valid."},
    {-418, 335, "Use of parameter marker not valid."},
    {-419, 336, "Negative scale not valid."},
    {-421, 337, "Number of UNION operands not equal."},
    {-428, 338, "SQL statement cannot be run."},
    {-440, 339, "Routine &1 in &2 not found with specified parameters."},
    {-442, 340, "Maximum number of parameters on CALL exceeded."},
    {-443, 341, "Trigger program or external procedure detected an error."},
    {-444, 342, "External program &4 in &5 not found."},
    {-446, 343, "Conversion error on argument of procedure &1."},
    {-448, 344, "Maximum parameters on DECLARE PROCEDURE exceeded."},
    {-449, 345, "External program name for procedure &1 in &2 not valid."},
    {-451, 346, "Attributes of parameter &1 in procedure &2 not valid."},
    {-469, 347, "IN, OUT, or INOUT not valid for parameter &4 in procedure &1 in &2."},
    {-470, 348, "NULL values not allowed for parameter &4 of procedure &1."},
    {-501, 349, "Cursor &1 not open."},
    {-502, 350, "Cursor &1 already open."},
    {-503, 351, "Column &1 cannot be updated."},
    {-504, 352, "Cursor &1 not declared."},
    {-507, 353, "Cursor &1 not open."},
    {-508, 354, "Cursor &1 not positioned on locked row."},
    {-509, 355, "Table &2 in &3 not same as table in cursor &1."},
    {-510, 356, "Table or view &1 in &2 cannot be modified."},
    {-511, 357, "FOR UPDATE OF clause not valid."},
    {-514, 358, "Prepared statement &1 not found."},
    {-516, 359, "Prepared statement &1 not found."},
    {-517, 360, "Prepared statement &2 not SELECT statement."},
    {-518, 361, "Prepared statement &1 not found."},
    {-519, 362, "Prepared statement &2 in use."},
    {-520, 363, "Cannot UPDATE or DELETE on cursor &1."},
    {-525, 364, "Statement not valid in package &2 in &3."},
    {-527, 365, "ALWCPYDTA(*NO) specified but temporary result required for &1."},
    {-530, 366, "Insert or update value not allowed by referential constraint."},
    {-531, 367, "Update prevented by referential constraint &1 in &2."},
    {-532, 368, "Delete prevented by referential constraint &1 in &2."},
    {-536, 369, "Delete not allowed because table &1 in &2 is a dependent table."},
    {-537, 370, "Duplicate column in key definition."},
    {-538, 371, "Foreign key attributes do not match parent key."},
    {-539, 372, "Table &1 in &2 does not have a primary key."},
    {-541, 373, "Duplicate UNIQUE constraint already exists."},
    {-542, 374, "Column &1 cannot be a column of a primary or unique key."},
    {-551, 375, "Not authorized to object &1 in &2 type *&3."},
    {-552, 376, "Not authorized to &1."},
    {-557, 377, "Privilege not valid for table or view &1 in &2."},
    {-573, 378, "Table &1 in &2 does not have a matching parent key."},
    {-574, 379, "Default value not valid."},
    {-601, 380, "Object &1 in &2 type *&3 already exists."},
    {-602, 381, "More than 120 columns specified for CREATE INDEX."},
    {-603, 382, "Unique index cannot be created because of duplicate keys."},
    {-604, 383, "Attributes of column not valid."},
    {-607, 384, "Operation not allowed on system table &1 in &2."},
    {-612, 385, "&1 is a duplicate column name."},
    {-613, 386, "Primary or unique key constraint too long."},
    {-614, 387, "Length of columns for CREATE INDEX too long."},
    {-615, 388, "Object &1 in &2 not dropped because it is in use."},
    {-624, 389, "Table &1 in &2 already has a primary key."},
    {-628, 390, "Clauses are mutually exclusive."},
    {-629, 391, "SET NULL not allowed for referential constraint."},
    {-631, 392, "Foreign key too long."},
    {-637, 393, "Duplicate &1 keyword."},
    {-642, 394, "Too many constraints on table &1 in &2."},
    {-666, 395, "SQL query exceeds specified time limit or storage limit."},
    {-667, 396, "Referential constraint &1 in &2 cannot be added."},
    {-675, 397, "Specified size not valid."},
    {-679, 398, "Object &1 in &2 not created because it is being dropped."},
    {-683, 399, "FOR DATA clause or CCSID clause not valid for specified type."},
    {-751, 400, "Statement not allowed in a trigger or external procedure."},
    {-752, 401, "Connection cannot be changed. Reason code is &1."},
    {-802, 402, "Data conversion or data mapping error."},
    {-803, 403, "Duplicate key value specified."},
    {-804, 404, "SQLDA not valid."},
    {-805, 405, "SQL package &1 in &2 not found."},
    {-811, 406, "Result of SELECT more than one row."},
    {-818, 407, "Consistency tokens do not match."},
    {-822, 408, "Address in SQLDA not valid."},
    {-827, 409, "&1 in &2 type *&3 cannot be accessed."},
    {-840, 410, "Number of selected items exceeds 8000."},
    {-842, 411, "Connection already exists."},
    {-843, 412, "Connection does not exist."},
    {-858, 413, "Cannot switch to connection to relational database &1."},
    {-862, 414, "Local program attempted to connect to a remote relational database."},
    {-871, 415, "Too many CCSID values specified."},
    {-900, 416, "Application process not in a connected state."},
    {-901, 417, "SQL system error."},
    {-904, 418, "Resource limit exceeded."},
    {-906, 419, "Operation not performed because of previous error."},
    {-907, 420, "Attempt to change same row twice."},
    {-910, 421, "Object &1 in &2 type *&3 has a pending change."},
    {-913, 422, "Row or object &1 in &2 type *&3 in use."},
    {-917, 423, "Bind process not successful."},
    {-918, 424, "Connection to relational database &1 is not valid."},
    {-950, 425, "Relational database &1 not in relational directory."},
    {-951, 426, "Object &1 in &2 type *&3 not available."},
    {-952, 427, "Processing of the SQL statement ended by ENDRQS."},
    {-969, 428, "Error occurred when passing request to application requester driver program."},
    {-971, 429, "Referential constraint &1 in check pending state."},
    {-5001, 430, "Table &1 not found."},
    {-5002, 431, "Collection or library &1 is not valid."},
    {-5003, 432, "Cannot perform operation under commitment control."},
    {-5005, 433, "Operation not performed."},
    {-5012, 434, "Host variable not a numeric with zero scale."},
    {-5016, 435, "Object name &1 not valid for naming option."},
    {-5017, 436, "Operation not allowed on a distributed file."},
    {-5021, 437, "FOR UPDATE OF clause not valid with ordered or grouped results."},
    {-5023, 438, "Duplicate parameter value specified."},
    {-5024, 439, "Duplicate member or variable name specified."},
    {-5047, 440, "Error occurred processing an SQL package."},
    {-5051, 441, "Incorrect qualifier for &1."},
    {-7001, 442, "File &1 in &2 not a database file."},
    {-7002, 443, "Override of file &1 not allowed."},
    {-7003, 444, "File &1 in &2 has more than one format."},
    {-7006, 445, "Data type not valid for sort column."},
    {-7007, 446, "COMMIT or ROLLBACK not valid."},
    {-7008, 447, "&1 in &2 not valid for operation."},
    {-7010, 448, "Object &1 in &2 not a collection."},
    {-7011, 449, "&1 in &2 not journaled."},
    {-7017, 450, "Commitment control is already active to another relational database."},
    {-7018, 451, "Commitment control is not active."},
    {-7021, 452, "Collection &1 is not valid on a remote relational database."},
    {-7022, 453, "User &1 not the same as current user &2."},
    {-7024, 454, "Index cannot be created because of CCSID incompatibility."},
    {-7026, 455, "Authority not granted to journal &1 in &2."},
    {-7027, 456, "Unable to grant authority to journal &1 in &2."},
    {-7028, 457, "Change of authority not allowed for package &1 in &2."},
    {-7941, 458, "Application process not at commit boundary."},
    {-9012, 459, "Field not found in record format &1 of file &2."},
    {-30000, 460, "Distributed Relational Database Architecture (DRDA) protocol error."},
    {-30001, 461, "Call to distributed SQL program not allowed."},
    {-30020, 462, "Distributed Relational Database Architecture (DRDA) protocol error."},
    {-30021, 463, "Distributed relational database not supported by the remote system."},
    {-30040, 464, "Distributed Relational Database Architecture (DRDA) resource not available."},
    {-30041, 465, "Distributed Relational Database Architecture (DRDA) resources not available."},
    {-30050, 466, "DDM command &1 is not valid while bind process in progress."},
    {-30051, 467, "Bind process with specified package name and consistency token not active."},
    {-30052, 468, "Program preparation assumptions not correct."},
    {-30053, 469, "Not authorized to create package for owner &1."},
    {-30060, 470, "User not authorized to relational database &1."},
    {-30061, 471, "Relational database &1 not found."},
    {-30070, 472, "Command &1 not supported."},
    {-30071, 473, "Object &1 not supported."},
    {-30072, 474, "Parameter &1 not supported."},
    {-30073, 475, "Parameter value &1 not supported."},
    {-30074, 476, "Reply message with code point &1 not supported."},
    {-30080, 477, "Communication error occurred during distributed database  processing."},
    {-30090, 478, "Change request not valid for read-only application server."},
};

// A text that is not chosen by SQLCODE. None of these contains a & marker, so one used as a
// template comes out unchanged whatever tokens the reply carried.
struct CText {
  int id;
  const char* text;
};

// Ids here must stay outside 200 to 478, because LoadText does not search this table for an id in
// that range. Ids 20 to 31 are computed from return codes by ApiErrorText, and 479 to 483 are
// named in FormatSqlMessage, so renumbering either group means changing that code as well.
constexpr CText kTexts[] = {
    {1, "Windows3.X"},
    {3, "QEL01011"},
    {4, "VQODBC400"},
    {5, "DRDA API Call Return OK"},
    {6, "APPC cannot allocate LuAlias"},
    {7, "APPC cannot find LuAlias"},
    {8, "DRDA Conversation Pool Error"},
    {9, "APPC cannot Allocate Conversation"},
    {10, "Connection error"},
    {11, "User ID or Password Invalid"},
    {12, "Connection error : check Relational DB Name"},
    {13, "APPC cannot Deallocate Conversation"},
    {14, "DRDA PrepareSql Error"},
    {15, "DRDA ExecDirectSql Error"},
    {16, "DRDA API Call Return OK with Info"},
    {17, "Invalid cursor number"},
    {18, "Cursor closed error"},
    {20, "(257) DRDA Conversation Pool Connect Error"},
    {21, "(258) DRDA Conversation Allocate Error"},
    {22, "(259) DRDA Connect Error"},
    {23, "(260) DRDA Bind Package Error"},
    {24, "(261) DRDA Conversation Deallocate Error"},
    {25, "(262) DRDA SQL Prepare Error"},
    {26, "(263) DRDA SQL Select Error"},
    {27, "(264) DRDA SQL Select with Parameters Error"},
    {28, "(265) DRDA SQL Execute Error"},
    {29, "(266) DRDA SQL Execute with Parameters Error"},
    {30, "(266) DRDA SQL Execute Direct Error"},
    {31, "(267) DRDA Fetch Error"},
    {36, "(260)Database (library) not found."},
    {37, "Invalid server name"},
    {479, "The value of a string column was truncated when assigned to a host variable."},
    {480, "Null values were eliminated from the argument of a column function"},
    {481, "The number of result columns is larger than the number of host variable provided."},
    {482, "The UPDATE or DELETE statement does not include a WHERE clause."},
    {483, "An adjustment was made to a DATE or TIMESTAMP value to correct a date that was not valid. The "
          "date resulted from an arithmetic operation"},
};

// Token characters: letters, digits and the characters of host names.
bool IsTokenChar(unsigned char c) {
  // The byte arrives unsigned so that the comparisons with 0xC0 and above work on any platform; a
  // plain char may be signed, and such bytes would then be negative. The char copy is only for the
  // ASCII helpers.
  const char ch = static_cast<char>(c);
  // From 0xC0 upwards Latin-1 holds accented letters, except for 0xD7 and 0xF7, the multiplication
  // and division signs. So 0xE9 belongs to a token and 0xD7 ends one. A blank, comma, dot or
  // hyphen is a separator too, which means that a qualified name such as LIB.TAB yields two
  // tokens.
  return platform::IsAsciiAlpha(ch) || platform::IsAsciiDigit(ch) || c == '_' || c == '#' || c == '$' || c == '@' ||
         (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// Splits the text into runs of token characters, in order, so that the first run fills &1 and the
// second &2. Separators are dropped, and several in a row count as one: "ORDERS, SALES" gives
// ORDERS and SALES. The tokens are copies and do not depend on the caller's text afterwards.
std::vector<std::string> Tokens(std::string_view text) {
  // The cut comes before the split, so a token that crosses the 71st character keeps only its
  // front part.
  if (text.size() > 71) text = text.substr(0, 71);
  // A string_view does not stop at a NUL by itself, so whatever follows the first one is cut off
  // here. A text that begins with a NUL becomes empty and gives no tokens.
  if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  std::vector<std::string> tokens;
  std::size_t i = 0;
  // A separator at the very front means that the first token is empty, and the empty entry keeps
  // the later ones in their places. For ", SALES" the marker &1 gets nothing and &2 gets SALES;
  // without this entry SALES would move up to &1. Only the front is treated this way, since an
  // empty place between two tokens is not kept.
  if (!text.empty() && !IsTokenChar(static_cast<unsigned char>(text[0]))) tokens.emplace_back();
  // Each pass skips separators and then takes one run of token characters. At least one character
  // is consumed per pass, so the loop ends, and both inner loops test the bound before they read.
  while (i < text.size()) {
    while (i < text.size() && !IsTokenChar(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    while (i < text.size() && IsTokenChar(static_cast<unsigned char>(text[i]))) ++i;
    // When the text ends in separators, the first inner loop runs to the end and nothing is left
    // to take. The test keeps that from adding an empty token at the back.
    if (i > start) tokens.emplace_back(text.substr(start, i - start));
  }
  return tokens;
}

}  // namespace

// Answers an empty view for an id that neither table holds, so callers need no separate error
// path. The view refers to a literal and may be kept without copying.
std::string_view LoadText(int id) {
  // The range alone decides the table. An id inside it without an entry, such as 204, ends with an
  // empty view and is not looked for among the other texts.
  if (id >= 200 && id <= 478) {
    for (const auto& m : kSqlcodeMessages)
      if (m.id == id) return m.text;
    return {};
  }
  for (const auto& t : kTexts)
    if (t.id == id) return t.text;
  return {};
}

// Answers 0 when there is no entry for the code, which is unambiguous because the ids of this
// table start at 200. The sign must be passed as it came: -803 gives 403, while 803 has no entry.
int SqlcodeTemplateId(std::int32_t sqlcode) {
  for (const auto& m : kSqlcodeMessages)
    if (m.sqlcode == sqlcode) return m.id;
  return 0;
}

// Gives the fixed text for the return code of an API call. Codes outside 257 to 268 answer an
// empty view, so a caller has to be ready for no text.
std::string_view ApiErrorText(std::uint16_t returnCode) {
  // The twelve codes map onto twelve consecutive ids: 257 gives 20, 260 gives 23 and 268 gives 31.
  // The range test must come first, since the subtraction makes sense only within it.
  if (returnCode >= 257 && returnCode <= 268) return LoadText(20 + (returnCode - 257));
  return {};
}

// For SQLCODE -501, SQLSTATE 24501 and the token text "C1", the template "Cursor &1 not open." is
// filled with C1, and a second line with " SQLCODE=-501 SQLSTATE=24501" follows. Unknown codes,
// missing tokens and an empty state all still give a text, so the two codes reach the user in
// every case.
std::string FormatSqlMessage(std::int32_t sqlcode, std::string_view sqlstate, std::string_view tokenText) {
  std::vector<std::string> tokens = Tokens(tokenText);
  // At most five characters of the state are used. A shorter one is printed as it is and matches
  // none of the five-character keys below.
  std::string_view state = sqlstate.substr(0, std::min<std::size_t>(5, sqlstate.size()));
  std::string_view tmpl;
  // A code other than 0 is looked up by number and the state is only printed. With a code of 0
  // there is no number to go by, so the state chooses the text.
  if (sqlcode != 0) {
    int id = SqlcodeTemplateId(sqlcode);
    tmpl = id ? LoadText(id) : std::string_view("&1 &2 &3 &4 &5");
  } else {
    // These states matter only when the SQLCODE is 0. Any other state, 00000 for example, leaves
    // the template empty, and the result is then just the line with the two codes.
    static constexpr std::pair<std::string_view, int> kByState[] = {
        {"01004", 479}, {"01003", 480}, {"01503", 481}, {"01504", 482}, {"01506", 483}};
    // The keys differ from each other, so at most one pass sets the template and the loop needs no
    // early exit.
    for (const auto& [s, id] : kByState)
      if (s == state) tmpl = LoadText(id);
  }
  std::string out;
  // The index lives outside the loop because a & without a digit from 1 to 9 after it reuses the
  // token of the marker before it, or the first token when there was none.
  std::size_t index = 0;
  for (;;) {
    // The search covers only what is left of the template. Inserted tokens go straight to the
    // output and are never searched for markers themselves.
    std::size_t amp = tmpl.find('&');
    if (amp == std::string_view::npos) break;
    // A & can be the last character of the template. Without this test the code would read past
    // the end, and the substr at the bottom of the loop would throw, as its start would lie one
    // beyond the size.
    bool hasNext = amp + 1 < tmpl.size();
    // Markers count from 1 and the vector from 0, so '1' gives index 0. Only one digit is read:
    // "&12" would be marker &1 followed by the character 2.
    if (hasNext && tmpl[amp + 1] >= '1' && tmpl[amp + 1] <= '9') index = static_cast<std::size_t>(tmpl[amp + 1] - '1');
    out.append(tmpl.substr(0, amp));
    // A blank goes on each side of the token whether or not the template has its own. "Cursor &1
    // not open." therefore ends up with two blanks before and after the name, and with four in a
    // row when there is no token.
    out.push_back(' ');
    // A reply may carry fewer tokens than the template has markers. The missing ones are left out,
    // and the rest of the sentence is kept.
    if (index < tokens.size()) out.append(tokens[index]);
    out.push_back(' ');
    // Moves past the & and the one character after it, digit or not. When that character was the
    // last one, the start equals the size, which substr allows, and the remainder is empty.
    tmpl = hasNext ? tmpl.substr(amp + 2) : std::string_view();
  }
  // Adds what follows the last marker, or the whole template when it has none.
  out.append(tmpl);
  // The codes go on a line of their own, added even when no template was found. The number keeps
  // its sign, which tells an error from a warning with the same digits.
  out.append("\r\n SQLCODE=");
  out.append(std::to_string(sqlcode));
  out.append(" SQLSTATE=");
  out.append(state);
  return out;
}

}  // namespace drda
