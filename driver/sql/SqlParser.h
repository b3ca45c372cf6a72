// The parser of one translation: runs the generated LALR(1) tables over the lexer's tokens and
// gives the grammar's rule actions the operations they call. Everything it keeps belongs to
// this one translation, so several translations may run at the same time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/sql/SqlEmitter.h"
#include "driver/sql/SqlLexer.h"
#include "driver/sql/SqlValue.h"

enum class LiteralKind { kInteger, kText, kNumberToken };

class CSqlParser : public CSqlEmitter {
 public:
  // `text` is the statement (it ends at its first NUL). With `resolvesDownloads` false a
  // DOWNLOAD call is translated but never handed to the trace library.
  CSqlParser(CTranslationContext& ctx, CTranslationBuffer& buffer, std::string_view text,
             bool resolvesDownloads);

  // Parses the whole text, writing the program. On a syntax error posts 37000 on the
  // statement and throws CODBCException(SQL_ERROR).
  void Parse();

  // ---- Called by the generated parser ----

  int Lex(SqlValue& value);
  void NoteSyntaxError() { syntaxError_ = true; }
  std::string_view Text(const SqlValue& value) const;
  SqlValue KeywordName(const SqlValue& keyword);

  using CSqlEmitter::EmitCurrentOfCursor;
  using CSqlEmitter::EmitLibraryQualifiedName;
  using CSqlEmitter::EmitNumber;
  using CSqlEmitter::EmitTimeEscape;
  using CSqlEmitter::EmitTimestampEscape;

  void EmitName(const SqlValue& name) { EmitTableName(Text(name)); }
  void EmitNumber(const SqlValue& number) { CSqlEmitter::EmitNumber(number.number); }
  void EmitLibraryQualifiedName(const SqlValue& name) { EmitLibraryQualifiedName(Text(name)); }
  void EmitCurrentOfCursor(const SqlValue& name) { EmitCurrentOfCursor(Text(name)); }
  void EmitTimeEscape(const SqlValue& literal) { EmitTimeEscape(Text(literal)); }
  void EmitTimestampEscape(const SqlValue& literal) { EmitTimestampEscape(Text(literal)); }

  // Queries.
  void BeginQueryBlock();
  void EndQueryBlock();
  void BeginFromList();
  void BeginWhereClause();
  void BeginClauseKeyword(std::string_view text);
  void BeginForUpdateOf();
  void EndStatementClauses();
  std::uint32_t BeginOnClause();
  void EndJoinCondition(std::uint32_t began);
  std::uint32_t BeginSubquery();
  void EndSubquery(std::uint32_t suspended);

  // Names and select items.
  void EmitTarget(const SqlValue* tableQualifier, const SqlValue* collectionQualifier,
                  const SqlValue& name);
  void EmitColumnReference(const SqlValue* collectionQualifier, const SqlValue* tableQualifier,
                           const SqlValue& name);
  void EmitStar(const SqlValue* collectionQualifier, const SqlValue* tableQualifier);
  void EmitAlias(const SqlValue& alias, bool withAs);
  void EmitStringEquals(const SqlValue& literal);
  void EmitFromTable(const SqlValue* collectionQualifier, const SqlValue& name);
  void EmitCorrelation(const SqlValue& name);
  void EmitMemberName(const SqlValue& name);

  // Expressions.
  void EmitExpressionMarker();
  void EmitLiteral(const SqlValue& literal, LiteralKind kind);
  void OpenCall(std::string_view text, bool forcesDrda);
  void CloseCall(std::string_view text);
  void OpenCallParen(std::string_view text, bool forcesDrda);
  void CloseCallParen();
  void OpenCollect();
  void NextArgument();
  void CloseCollect();
  void BeginUnsupported(std::string_view text);
  void EndUnsupported();
  std::uint32_t OpenCharFunction();
  void CloseCharFunction(std::uint32_t escapeForm, std::uint32_t format);
  void MarkEscapeFunction() { escapeFunctionPending_ = true; }

  // Unquoted date, time and timestamp escapes.
  void EmitDateParts(const SqlValue& year, const SqlValue& month, const SqlValue& day);
  void EmitTimeParts(const SqlValue& hour, const SqlValue& minute, const SqlValue& second);
  void EmitTimestampParts(const SqlValue& year, const SqlValue& month, const SqlValue& day,
                          const SqlValue& hour, const SqlValue& minute, const SqlValue& second);

  // Definitions.
  void EmitFloatType(const SqlValue& precision);
  void EmitSizedType(std::string_view prefix, const SqlValue& precision, const SqlValue* scale);
  void EmitSizedText(std::string_view prefix, const SqlValue& size, std::string_view suffix);
  void EmitLongType(bool binary);
  void BeginCreateIndex(std::string_view text);

  // Extension calls.
  void CloseExtension(SQLSMALLINT extensionKind);
  void EmitFilePart(const SqlValue& fileName);

 protected:
  [[noreturn]] void ReportSyntaxError() override;

 private:
  bool TakeEscapeFunction();
  void CheckLength(const SqlValue& number, std::size_t length);

  std::string_view text_;  // the statement
  std::string pool_;       // texts of the token values that are not the statement's own;
                           // declared before the lexer that fills it
  CSqlLexer lexer_;
  bool syntaxError_ = false;
  int callDepth_ = 0;  // function calls whose arguments are being read
  bool escapeFunctionPending_ = false;
};
