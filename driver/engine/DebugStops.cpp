// The debug stops that the data source's switches ask for. The settings program publishes the
// switches in its FLG area; the engine maps it read-only once, at its first stop attempt, and
// reads the data source's two debug bytes afresh at every attempt. A stop shows the debug
// dialog modally; neither of its buttons stops the statement.
#include <sqlext.h>

#include "common/ExchangeAreas.h"
#include "common/Names.h"
#include "driver/base/StatementKind.h"
#include "driver/base/StringTable.h"
#include "driver/engine/DebugDialog.h"
#include "driver/engine/DebugSwitches.h"
#include "driver/engine/EngineData.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/StatementDispatch.h"
#include "platform/AsciiText.h"
#include "ui/Dialogs.h"

namespace {

constexpr std::string_view kDataSourceLabel = "DataSource:  ";
constexpr std::string_view kFunctionLabel = "Function      :  ";
constexpr std::string_view kQueryTypeLabel = "Query Type:  ";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSelectWord = "SELECT";
constexpr std::string_view kExtractWord = "EXTRACT";

// The header's last line, by the statement's kind and path.
std::string QueryTypeText(const CStatementView& statement, bool readOnly) {
  const CStatementData* data = statement.Data();
  if (statement.Kind() != kKindQuery || data == nullptr) return "Transfer";
  AccessPath path = AccessPath::Automatic;
  std::int32_t bufferLength = 0;
  data->GetAccessPath(path, bufferLength);
  std::string text = path == AccessPath::Drda                              ? "DRDA - "
                     : data->configuredAccessPath == AccessPath::Automatic ? "Automatic (Transfer) - "
                                                                           : "Transfer - ";
  return text + (readOnly ? "Read Only" : "Read/Write");
}

}  // namespace

void CHostEngine::MapDebugArea() {
  debugArea_ = platform::CSharedMapping::OpenReadOnly(names::kFlagsArea, exchange::kFlagsAreaSize);
}

void CHostEngine::UnmapDebugArea() { debugArea_.reset(); }

bool CHostEngine::FindDebugSwitches(std::string_view dataSourceName, std::uint8_t (&switches)[2]) const {
  switches[0] = switches[1] = 0;
  if (!debugArea_) return false;
  debugstops::DebugSwitches found;
  if (!debugstops::FindDebugSwitches(debugArea_->View(), dataSourceName, found)) return false;
  switches[0] = found.statementMask;
  switches[1] = found.flags;
  return true;
}

bool CHostEngine::IsDebugVerbSelected(std::string_view text) {
  if (!FindDebugSwitches(identity_.dataSourceName, debugSwitches_)) return false;
  return debugstops::StopsAt({debugSwitches_[0], debugSwitches_[1]}, text);
}

// The start of every stop: the area is looked for once; an area whose settings program has
// ended since (its name was removed) holds switches nobody keeps any more and is let go.
// Answers whether a stop may be made for text.
bool CHostEngine::BeginDebugStop(std::string_view text) {
  if (mapDebugAreaOnFirstUse_) {
    MapDebugArea();
    mapDebugAreaOnFirstUse_ = false;
  }
  if (debugArea_ && debugArea_->Removed()) UnmapDebugArea();
  return debugArea_ != nullptr && !text.empty();
}

// The dialog's parent: the application's window, or, since an application here has no window
// the driver could find, the desktop when a dialog can be shown at all; null means no stop.
HWND CHostEngine::DebugDialogParent() const {
  if (identity_.applicationWindow != nullptr) return identity_.applicationWindow;
  return ui::CanShowWindows() ? ui::GetDesktopWindow() : nullptr;
}

// Other processes' calls need not wait for the user: the cross-process part of the API lock is
// given up while the dialog is open. A call that cannot take it again does not go on.
void CHostEngine::ShowDebugDialog(CDebugDialog& dialog, CStatementView& statement) {
  bool resumed = false;
  {
    struct Resume {
      CEngineServices& services;
      bool& resumed;
      ~Resume() { resumed = services.ResumeCrossProcessLock(); }
    } resume{services_, resumed};
    services_.PauseCrossProcessLock();
    dialog.DoModal();
  }
  if (!resumed) statement.Fail(strings::kStateS1000, strings::kMsgGeneralError);
}

void CHostEngine::DebugStatement(std::string_view text, std::string_view header, CStatementView& statement,
                                 int fixedBuffer) {
  if (!BeginDebugStop(text)) return;
  std::string shown = statement.Text();
  if (statement.TextLength() != SQL_NTS)
    shown.resize(std::min<std::size_t>(shown.size(), static_cast<std::uint16_t>(statement.TextLength())));
  if (!IsDebugVerbSelected(text)) return;
  HWND parent = DebugDialogParent();
  if (parent == nullptr) return;
  CDebugDialog dialog(shown, header, parent, false, false, fixedBuffer != 0);
  ShowDebugDialog(dialog, statement);
}

// The editable stop's dialog; true when the user's edit replaced text.
bool CHostEngine::EditAtDebugStop(std::string& text, std::string_view title, CStatementView& statement) {
  if (!BeginDebugStop(text) || !IsDebugVerbSelected(text)) return false;
  std::string header;
  header.append(kDataSourceLabel).append(identity_.dataSourceName).append(kLineEnd);
  header.append(kFunctionLabel).append(title).append(kLineEnd);
  header.append(kQueryTypeLabel).append(QueryTypeText(statement, identity_.readOnly != 0));
  HWND parent = DebugDialogParent();
  if (parent == nullptr) return false;
  // A query's text is the translation's output, which holds an edit of any length; only a
  // catalog request comes in a fixed buffer.
  CDebugDialog dialog(text, header, parent, true, true, statement.Kind() != kKindQuery);
  ShowDebugDialog(dialog, statement);
  return dialog.Modified();
}

void CHostEngine::DebugQuery(std::string_view text, std::string_view title, CStatementView& statement) {
  std::string edited(text);
  if (!EditAtDebugStop(edited, title, statement) || statement.Kind() != kKindQuery) return;
  // The edit must not get round the read-only rule: it is translated as a statement of its own
  // and sent only when it is still a query.
  if (DispatchOfKind(statement.KindOfEditedText(edited)) != KindDispatch::Query)
    statement.Fail(strings::kStateS1000, strings::kMsgReadOnlyDriver);
  statement.ReplaceTranslatedText(edited);
}

void CHostEngine::DebugCatalogRequest(std::string& request, std::string_view title, CStatementView& statement) {
  std::string edited = request;
  if (!EditAtDebugStop(edited, title, statement)) return;
  // A catalog request reads: an edit must still be a SELECT or an EXTRACT request.
  const std::string_view word = debugstops::FirstWord(edited);
  if (!platform::EqualIgnoringCase(word, kSelectWord) && !platform::EqualIgnoringCase(word, kExtractWord))
    statement.Fail(strings::kStateS1000, strings::kMsgReadOnlyDriver);
  request = std::move(edited);
}
