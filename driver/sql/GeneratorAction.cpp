/*
 * Maps each generator action to a fixed name, the enumerator's without its leading k. The names
 * are string literals, so the returned views stay valid for the life of the process and nobody has
 * to free them.
 */
#include "driver/sql/GeneratorAction.h"

namespace program {

// clang-format off
std::string_view ActionName(GeneratorAction action) {
  // There is no default label, which lets compilers that check enum switches point out a new
  // action without a name here; until it gets one, it yields "?".
  switch (action) {
    case GeneratorAction::kNone: return "None";
    case GeneratorAction::kProgramStart: return "ProgramStart";
    case GeneratorAction::kText: return "Text";
    case GeneratorAction::kNameText: return "NameText";
    case GeneratorAction::kQualifiedNameMark: return "QualifiedNameMark";
    case GeneratorAction::kCollectionQualifier: return "CollectionQualifier";
    case GeneratorAction::kAliasedName: return "AliasedName";
    case GeneratorAction::kCorrelationText: return "CorrelationText";
    case GeneratorAction::kRepeatLastText: return "RepeatLastText";
    case GeneratorAction::kCreateTable: return "CreateTable";
    case GeneratorAction::kCloseParen: return "CloseParen";
    case GeneratorAction::kDropTable: return "DropTable";
    case GeneratorAction::kClauseBegin: return "ClauseBegin";
    case GeneratorAction::kClauseEnd: return "ClauseEnd";
    case GeneratorAction::kBeginList: return "BeginList";
    case GeneratorAction::kEndList: return "EndList";
    case GeneratorAction::kOpenBracket: return "OpenBracket";
    case GeneratorAction::kCloseBracket: return "CloseBracket";
    case GeneratorAction::kSeparator: return "Separator";
    case GeneratorAction::kParameter: return "Parameter";
    case GeneratorAction::kAnd: return "And";
    case GeneratorAction::kOr: return "Or";
    case GeneratorAction::kEquals: return "Equals";
    case GeneratorAction::kNotEquals: return "NotEquals";
    case GeneratorAction::kIsNotNull: return "IsNotNull";
    case GeneratorAction::kColumnNumber: return "ColumnNumber";
    // The count is not an action, so it leaves the switch and shares "?" with values outside the
    // enumeration.
    case GeneratorAction::kCount: break;
  }
  return "?";
}
// clang-format on

}  // namespace program
