// The emit operations that the parser's rule actions call: they write the host dialect of each
// construct into the translation program, keep the parser's context levels, collect function
// arguments that are rebuilt, and decide the statement's access path and kind.
#pragma once

#include <sql.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "driver/sql/GeneratorAction.h"

class CTranslationBuffer;
class CTranslationContext;
struct TranslationLevels;

class CSqlEmitter {
 public:
  CSqlEmitter(CTranslationContext& ctx, CTranslationBuffer& buffer, bool resolvesDownloads);
  virtual ~CSqlEmitter() = default;
  CSqlEmitter(const CSqlEmitter&) = delete;
  CSqlEmitter& operator=(const CSqlEmitter&) = delete;

  // ---- Text ----

  // The general writer: upper-cases the text unless it starts with a quote, writes a pending
  // list separator first, and collects the text while arguments are collected.
  void Emit(std::string_view text);
  void EmitActionText(GeneratorAction action, std::string_view text);
  // A collected argument written back unchanged (it was upper-cased when it was collected).
  void EmitCollected(std::string_view text);
  void EmitNumber(std::uint32_t value);
  // A decimal, floating or hexadecimal number as written, upper-cased.
  void EmitNumberToken(std::string_view tokenText);

  // ---- Names ----

  void EmitTableName(std::string_view name);
  void EmitCollectionQualifier(std::string_view qualifier);
  void EmitColumnQualifier(std::string_view qualifier);
  // The qualified name of a statement's target: the owner (or the default library) and name.
  void EmitQualifiedName(std::string_view owner, bool hasOwner, std::string_view name);
  void EmitLibraryQualifiedName(std::string_view name);
  void EmitRepeatLastText();
  const std::string& DefaultLibrary() const { return defaultLibrary_; }
  // A collection qualifier after the user-id rule: a qualifier equal to the user id names the
  // first library of the connection's database instead.
  std::string ResolveCollectionQualifier(std::string_view qualifier) const;

  // ---- Items ----

  void EmitParameterMarker();
  // 1 AND, 2 OR, 3 NOT, 4 =, 5 <>, 6 >, 7 >=, 8 <, 9 <=, 10 BETWEEN, 11 LIKE, 12 IN, 13 EXISTS.
  void EmitPredicateOperator(int code);
  // 1 '(' and 2 ')': bracket items inside a clause, texts elsewhere.
  void EmitParenthesis(int which);
  void EmitIsNotNull();
  void EmitSortColumnNumber(std::uint32_t columnNumber);
  void EmitCreateTable();
  void EmitCloseParen();
  void EmitDropTable();
  void EmitBeginList();
  void EmitEndList();
  void EmitCurrentOfCursor(std::string_view cursorName);

  // ---- Escapes and rebuilt functions ----

  void EmitTimeEscape(std::string_view literal);
  void EmitTimestampEscape(std::string_view literal);
  void EmitInsertFunction();
  void EmitRepeatFunction();
  void EmitRightFunction();
  void EmitDayOfYearFunction();
  void EmitWeekFunction();

  // ---- Context ----

  void BeginSelectList();
  void EndSelectList();
  void BeginFromClause();
  void EndFromClause();
  void BeginClause();
  void EndClause();
  void BeginCorrelationName();
  void EndCorrelationName();
  void BeginArguments();
  void EndArguments();
  void BeginArgument();
  void EndArgument();
  void BeginSuppress();
  void EndSuppress();
  void MarkListSeparator();
  void MarkSelectListSeparator();
  bool CurrentIsInSelectList() const;
  bool CurrentIsInClause() const;
  // Writes a pending list separator now (before a construct that collects its text).
  void WritePendingSeparator();

  // ---- Path and kinds ----

  void RequireDrdaPath();
  bool IsTransferPathAllowed() const;
  // The first kind set decides, except that a modifying statement anywhere in a text of
  // queries makes the whole text modifying (so the engine refuses it).
  void SetStatementKind(SQLSMALLINT kind);
  void SetExtensionKind(SQLSMALLINT kind);
  void NoteDownloadCall();

 protected:
  // Posts 37000 with the lexer's token text and throws.
  [[noreturn]] virtual void ReportSyntaxError() = 0;

  TranslationLevels& Levels();
  const TranslationLevels& Levels() const;

  CTranslationContext& ctx_;
  CTranslationBuffer& buffer_;

 private:
  void WriteText(GeneratorAction action, std::string_view text, bool upperCase);
  // Writes (or collects) a text after a pending separator, upper-casing it when asked.
  void WriteUpperCased(GeneratorAction action, std::string_view text, bool upper);
  void WriteItem(GeneratorAction action);
  std::string PopValue();

  std::string defaultLibrary_;
  bool resolvesDownloads_;
};
