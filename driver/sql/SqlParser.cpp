#include "driver/sql/SqlParser.h"

#include <string>

#include "SqlGrammar.hpp"
#include "driver/base/ODBCException.h"
#include "driver/base/StringTable.h"
#include "driver/sql/TranslationBuffer.h"
#include "driver/sql/TranslationContext.h"
#include "platform/AsciiText.h"

CSqlParser::CSqlParser(CTranslationContext& ctx, CTranslationBuffer& buffer, std::string_view text,
                       bool resolvesDownloads)
    : CSqlEmitter(ctx, buffer, resolvesDownloads),
      text_(text),
      lexer_(text, buffer.Levels(), ctx.GetDatabaseText(), ctx.GetKeywordMap(), pool_) {}

void CSqlParser::Parse() {
  if (dvsql_parse(*this) != 0 || syntaxError_) {
    ReportSyntaxError();
  }
}

int CSqlParser::Lex(SqlValue& value) { return lexer_.ScanToken(value); }

std::string_view CSqlParser::Text(const SqlValue& value) const {
  if ((value.offset & SqlValue::kInPool) != 0) {
    return std::string_view(pool_).substr(value.offset & ~SqlValue::kInPool, value.length);
  }
  return text_.substr(value.offset, value.length);
}

// A keyword used as a name is written as its own word, in blanks.
SqlValue CSqlParser::KeywordName(const SqlValue& keyword) {
  const std::string_view word = Text(keyword);
  if (pool_.size() + word.size() + 2 > CSqlLexer::kMaxPoolBytes) {
    ReportSyntaxError();
  }
  SqlValue name = keyword;
  name.offset = static_cast<std::uint32_t>(pool_.size()) | SqlValue::kInPool;
  name.length = static_cast<std::uint32_t>(word.size() + 2);
  pool_.push_back(' ');
  pool_.append(word);  // `word` lies in the statement's text, never in the pool
  pool_.push_back(' ');
  return name;
}

void CSqlParser::ReportSyntaxError() {
  std::string message(strings::Load(strings::kMsgSyntaxError));
  message.append(" - Error found on token: ");
  message.append(lexer_.TokenText());
  ctx_.Diagnostics().PostErrorText(strings::Load(strings::kState37000), 0, message);
  throw CODBCException(SQL_ERROR);
}

// ---- Queries ----

void CSqlParser::BeginQueryBlock() {
  Emit(" SELECT ");
  SetStatementKind(1);
  BeginSelectList();
}

void CSqlParser::EndQueryBlock() {
  if (CurrentIsInClause()) {
    EndClause();
  }
  if (Levels().fromClause > 0) {
    EndFromClause();
  }
  buffer_.EndSelectItemMarks();
}

void CSqlParser::BeginFromList() {
  EndSelectList();
  Emit(" FROM ");
  BeginFromClause();
}

void CSqlParser::BeginWhereClause() {
  RequireDrdaPath();
  Emit(" WHERE ");
  EndFromClause();
  BeginClause();
}

// GROUP BY, HAVING and ORDER BY each close the FROM list and the clause before them and begin
// a clause of their own.
void CSqlParser::BeginClauseKeyword(std::string_view text) {
  RequireDrdaPath();
  EndFromClause();
  if (CurrentIsInClause()) {
    EndClause();
  }
  Emit(text);
  BeginClause();
}

void CSqlParser::BeginForUpdateOf() {
  RequireDrdaPath();
  EndFromClause();
  if (CurrentIsInClause()) {
    EndClause();
  }
  Emit(" FOR UPDATE OF ");
}

void CSqlParser::EndStatementClauses() {
  if (CurrentIsInClause()) {
    EndClause();
  }
}

std::uint32_t CSqlParser::BeginOnClause() {
  Emit(" ON ");
  if (CurrentIsInClause()) {
    return 0;
  }
  BeginClause();
  return 1;
}

void CSqlParser::EndJoinCondition(std::uint32_t began) {
  if (began != 0) {
    EndClause();
  }
}

std::uint32_t CSqlParser::BeginSubquery() {
  if (!CurrentIsInClause()) {
    return 0;
  }
  EndClause();
  return 1;
}

void CSqlParser::EndSubquery(std::uint32_t suspended) {
  if (suspended != 0) {
    BeginClause();
  }
}

// ---- Names and select items ----

// The parts of a target name as the value stack would hold them: a table qualifier, a
// collection qualifier (not in select lists and clauses) and the name. The last part is the
// name, the one before it the owner; a part before the owner is ignored.
void CSqlParser::EmitTarget(const SqlValue* tableQualifier, const SqlValue* collectionQualifier, const SqlValue& name) {
  const TranslationLevels& levels = Levels();
  std::string owner;
  bool hasOwner = false;
  if (collectionQualifier != nullptr && levels.selectList == 0 && levels.clause == 0) {
    owner = ResolveCollectionQualifier(Text(*collectionQualifier));
    hasOwner = true;
  } else if (tableQualifier != nullptr) {
    owner = platform::AsciiUpperCopy(Text(*tableQualifier));
    hasOwner = true;
  }
  std::string upperName = platform::AsciiUpperCopy(Text(name));
  if (levels.selectList > 0 && upperName.size() > 10) {
    RequireDrdaPath();
  }
  EmitQualifiedName(owner, hasOwner, upperName);
}

void CSqlParser::EmitColumnReference(const SqlValue* collectionQualifier, const SqlValue* tableQualifier,
                                     const SqlValue& name) {
  if (collectionQualifier != nullptr) {
    EmitCollectionQualifier(Text(*collectionQualifier));
  }
  if (tableQualifier != nullptr) {
    EmitColumnQualifier(Text(*tableQualifier));
  }
  EmitTableName(Text(name));
}

void CSqlParser::EmitStar(const SqlValue* collectionQualifier, const SqlValue* tableQualifier) {
  if (collectionQualifier != nullptr) {
    EmitCollectionQualifier(Text(*collectionQualifier));
  }
  if (tableQualifier != nullptr) {
    EmitColumnQualifier(Text(*tableQualifier));
  }
  Emit(" * ");
}

void CSqlParser::EmitAlias(const SqlValue& alias, bool withAs) {
  RequireDrdaPath();
  Emit(withAs ? " AS " : " ");
  EmitTableName(Text(alias));
}

void CSqlParser::EmitStringEquals(const SqlValue& literal) {
  RequireDrdaPath();
  Emit(Text(literal));
  Emit(" = ");
}

void CSqlParser::EmitFromTable(const SqlValue* collectionQualifier, const SqlValue& name) {
  if (collectionQualifier != nullptr) {
    EmitCollectionQualifier(Text(*collectionQualifier));
  }
  EmitTableName(Text(name));
}

// A correlation name, with or without AS: a blank, then the name (written on the DRDA path).
void CSqlParser::EmitCorrelation(const SqlValue& name) {
  RequireDrdaPath();
  Emit(" ");
  const bool raise = Levels().correlationName == 0;
  if (raise) {
    BeginCorrelationName();
  }
  EmitTableName(Text(name));
  if (raise) {
    EndCorrelationName();
  }
}

void CSqlParser::EmitMemberName(const SqlValue& name) { Emit(Text(name)); }

// ---- Expressions ----

void CSqlParser::EmitExpressionMarker() {
  RequireDrdaPath();
  EmitParameterMarker();
}

void CSqlParser::EmitLiteral(const SqlValue& literal, LiteralKind kind) {
  // A literal that stands in a select list (not inside a function's arguments) needs DRDA.
  if (CurrentIsInSelectList() && callDepth_ == 0) {
    RequireDrdaPath();
  }
  switch (kind) {
    case LiteralKind::kInteger: CSqlEmitter::EmitNumber(literal.number); break;
    case LiteralKind::kText: Emit(Text(literal)); break;
    case LiteralKind::kNumberToken: EmitNumberToken(Text(literal)); break;
  }
}

bool CSqlParser::TakeEscapeFunction() {
  bool pending = escapeFunctionPending_;
  escapeFunctionPending_ = false;
  return pending;
}

void CSqlParser::OpenCall(std::string_view text, bool forcesDrda) {
  TakeEscapeFunction();
  if (forcesDrda) {
    RequireDrdaPath();
  }
  Emit(text);
  ++callDepth_;
}

void CSqlParser::CloseCall(std::string_view text) {
  Emit(text);
  --callDepth_;
}

void CSqlParser::OpenCallParen(std::string_view text, bool forcesDrda) {
  OpenCall(text, forcesDrda);
  EmitParenthesis(1);
}

void CSqlParser::CloseCallParen() {
  EmitParenthesis(2);
  --callDepth_;
}

// A function rebuilt from its arguments: each argument is collected into a value of its own.
void CSqlParser::OpenCollect() {
  TakeEscapeFunction();
  RequireDrdaPath();
  WritePendingSeparator();
  BeginArguments();
  BeginArgument();
  ++callDepth_;
}

void CSqlParser::NextArgument() {
  EndArgument();
  BeginArgument();
}

void CSqlParser::CloseCollect() {
  EndArgument();
  EndArguments();
  --callDepth_;
}

void CSqlParser::BeginUnsupported(std::string_view text) {
  OpenCall(text, true);
  BeginSuppress();
}

void CSqlParser::EndUnsupported() {
  EndSuppress();
  --callDepth_;
}

// CHAR(x [, format]) is the host's CHAR; {fn CHAR(code)} is the character of an ASCII code,
// which the host calls CHR.
std::uint32_t CSqlParser::OpenCharFunction() {
  const bool escape = TakeEscapeFunction();
  if (escape) {
    Emit(" CHR (");
  } else {
    Emit("CHAR ");
    EmitParenthesis(1);
  }
  ++callDepth_;
  return escape ? 1 : 0;
}

void CSqlParser::CloseCharFunction(std::uint32_t escapeForm, std::uint32_t format) {
  if (escapeForm != 0) {
    if (format != 0) {
      ReportSyntaxError();
    }
    Emit(") ");
    RequireDrdaPath();
  } else {
    EmitParenthesis(2);
    if (format != 1) {  // CHAR(x ISO), without a comma, stays on the transfer path
      RequireDrdaPath();
    }
  }
  --callDepth_;
}

// ---- Unquoted date, time and timestamp escapes: the same literal as the quoted forms ----

void CSqlParser::CheckLength(const SqlValue& number, std::size_t length) {
  if (number.length != length) {
    ReportSyntaxError();
  }
}

void CSqlParser::EmitDateParts(const SqlValue& year, const SqlValue& month, const SqlValue& day) {
  CheckLength(year, 4);
  CheckLength(month, 2);
  CheckLength(day, 2);
  std::string literal = "'";
  literal.append(Text(year)).append("-").append(Text(month)).append("-").append(Text(day));
  literal.push_back('\'');
  Emit(literal);
}

void CSqlParser::EmitTimeParts(const SqlValue& hour, const SqlValue& minute, const SqlValue& second) {
  CheckLength(hour, 2);
  CheckLength(minute, 2);
  CheckLength(second, 2);
  std::string literal = "'";
  literal.append(Text(hour)).append(".").append(Text(minute)).append(".").append(Text(second));
  literal.push_back('\'');
  Emit(literal);
}

void CSqlParser::EmitTimestampParts(const SqlValue& year, const SqlValue& month, const SqlValue& day,
                                    const SqlValue& hour, const SqlValue& minute, const SqlValue& second) {
  CheckLength(year, 4);
  CheckLength(month, 2);
  CheckLength(day, 2);
  CheckLength(hour, 2);
  CheckLength(minute, 2);
  // The seconds: two digits, or with their fraction 6 or 9 characters including the '.'.
  if (second.number == 0) {
    CheckLength(second, 2);
  } else if (second.length != 6 && second.length != 9) {
    ReportSyntaxError();
  }
  std::string literal = "'";
  literal.append(Text(year)).append("-").append(Text(month)).append("-").append(Text(day));
  literal.append("-").append(Text(hour)).append(".").append(Text(minute)).append(".");
  literal.append(Text(second));
  literal.push_back('\'');
  Emit(literal);
}

// ---- Definitions ----

void CSqlParser::EmitFloatType(const SqlValue& precision) {
  if (IsTransferPathAllowed()) {
    Emit(" DECIMAL (31, 7) ");
    return;
  }
  Emit(" FLOAT (");
  CSqlEmitter::EmitNumber(precision.number);
  Emit(") ");
}

void CSqlParser::EmitSizedType(std::string_view prefix, const SqlValue& precision, const SqlValue* scale) {
  Emit(prefix);
  CSqlEmitter::EmitNumber(precision.number);
  if (scale != nullptr) {
    Emit(",");
    CSqlEmitter::EmitNumber(scale->number);
  }
  Emit(") ");
}

void CSqlParser::EmitSizedText(std::string_view prefix, const SqlValue& size, std::string_view suffix) {
  Emit(prefix);
  CSqlEmitter::EmitNumber(size.number);
  Emit(suffix);
}

void CSqlParser::EmitLongType(bool binary) {
  if (IsTransferPathAllowed()) {
    Emit(binary ? " VARCHAR (3000) FOR BIT DATA " : " VARCHAR (3000) ");
  } else {
    Emit(binary ? " VARCHAR (30000) FOR BIT DATA " : " VARCHAR (30000) ");
  }
}

void CSqlParser::BeginCreateIndex(std::string_view text) {
  RequireDrdaPath();
  SetStatementKind(6);
  Emit(text);
}

// ---- Extension calls ----

void CSqlParser::CloseExtension(SQLSMALLINT extensionKind) {
  Emit(") ");
  SetExtensionKind(extensionKind);
}

void CSqlParser::EmitFilePart(const SqlValue& fileName) {
  Emit(" FILE ");
  Emit(" ( ");
  Emit(Text(fileName));
  Emit(" ) ");
}
