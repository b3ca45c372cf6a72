// The DRDA statement path: a query prepared on a section of the connection's DRDA link, its
// cursor opened with the parameter values, its rows fetched one by one, the cursor closed and
// the section given back; every DRDA failure becomes the statement's diagnostic.
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/DrdaLibrary.h"
#include "driver/base/ODBCException.h"
#include "driver/base/StringTable.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/ResultAnswers.h"
#include "driver/engine/WaitCursor.h"

namespace {

// The text the host gets: the translation without its leading blanks (tabs stay).
std::string TextToSend(std::string_view translated) {
  const std::size_t first = translated.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(translated.substr(first));
}

// The statement's engine data and the DRDA link of its connection, or a failure as an
// unavailable host library when either is missing.
struct CDrdaStatement {
  CStatementData& data;
  std::int32_t link;
};

CDrdaStatement DrdaStatementOf(CStatementView& statement) {
  CStatementData* data = statement.Data();
  const CConnectionData* connection = statement.Connection().Data();
  if (data == nullptr || connection == nullptr) CHostEngine::ThrowHostLibraryUnavailable(statement);
  return {*data, connection->drdaLinkHandle};
}

// A new section for the statement's text; the statement's result column count and its blank
// column descriptions follow from it.
void PrepareSection(CHostEngine& engine, CStatementView& statement, const CDrdaStatement& s) {
  // A section still held would be lost to the statement: it goes back first.
  if (s.data.drdaSection != 0) engine.CloseCursorDrda(statement, 1);
  std::int16_t section = 0;
  std::int16_t columns = 0;
  const std::string text = TextToSend(statement.TranslatedText());
  if (std::int32_t rc = engine.HostLibraries().DrdaPrepareSelect(s.link, text.c_str(), &section, &columns); rc != 0)
    engine.ThrowDrdaError(rc, statement);
  s.data.drdaSection = static_cast<std::uint16_t>(section);
  s.data.drdaCursorOpen = false;
  s.data.drdaRow = nullptr;
  s.data.drdaColumnEnds = nullptr;
  const std::size_t count = columns > 0 ? static_cast<std::size_t>(columns) : 0;
  statement.SetResultColumnCount(static_cast<std::int16_t>(count));
  s.data.columnDescriptions.Reset(count);
  s.data.readPositions.assign(count, {});
}

// Every column's description, from blank slots; a column the library cannot describe leaves
// the result unreadable.
void DescribeColumns(CHostEngine& engine, CStatementView& statement, const CDrdaStatement& s) {
  const std::size_t count = s.data.columnDescriptions.Count();
  s.data.columnDescriptions.Reset(count);
  for (std::size_t k = 1; k <= count; ++k) {
    const std::int32_t rc = engine.HostLibraries().DrdaDescribeColumn(s.link, s.data.drdaSection,
                                                                      static_cast<std::int32_t>(k),
                                                                      s.data.columnDescriptions.Slot(k));
    if (rc != 0) engine.ThrowDrdaError(rc, statement);
  }
}

}  // namespace

void CHostEngine::PrepareSelectDrda(CStatementView& statement) {
  const CDrdaStatement s = DrdaStatementOf(statement);
  CWaitCursorScope wait(WaitCursor());
  s.data.preparedAtPrepare = 1;
  PrepareSection(*this, statement, s);
  DescribeColumns(*this, statement, s);
}

void CHostEngine::OpenCursorDrda(CStatementView& statement) {
  const CDrdaStatement s = DrdaStatementOf(statement);
  CWaitCursorScope wait(WaitCursor());
  if (s.data.drdaSection == 0) PrepareSection(*this, statement, s);
  // A cursor that the reads left open (SQL_MAX_ROWS ends them before the host's end of data)
  // would make the host refuse the open.
  if (s.data.drdaCursorOpen) CloseCursorDrda(statement, 0);
  std::int32_t rc = 0;
  if (statement.ParameterMarkerCount() > 0) {
    BuildParameterEntries(statement);
    std::vector<ParameterEntry>& entries = s.data.parameterBlock.entries;
    rc = libraries_.DrdaSelectWithParams(s.link, s.data.drdaSection, entries.data(),
                                         static_cast<std::int32_t>(entries.size()));
  } else {
    rc = libraries_.DrdaSelect(s.link, s.data.drdaSection);
  }
  if (rc != 0) ThrowDrdaError(rc, statement);
  s.data.drdaCursorOpen = true;
  s.data.drdaRow = nullptr;
  s.data.drdaColumnEnds = nullptr;
  DescribeColumns(*this, statement, s);
  s.data.ResetReadPositions();
}

void CHostEngine::BuildParameterEntries(CStatementView& statement) {
  CStatementData* data = statement.Data();
  if (data == nullptr) ThrowHostLibraryUnavailable(statement);
  const std::int16_t markers = statement.ParameterMarkerCount();
  const std::size_t count = markers > 0 ? static_cast<std::size_t>(markers) : 0;
  try {
    std::vector<hostvalues::ParameterValue> values(count);
    std::vector<const hostvalues::ParameterValue*> bound(count, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
      const CParamBinding* binding = statement.ParamBinding(static_cast<SQLUSMALLINT>(i + 1));
      if (binding == nullptr) continue;
      // Data sent at execution comes as the binding's own buffer and length.
      const CParamBindingValues b = binding->GetBinding();
      hostvalues::ParameterValue& v = values[i];
      v.cType = b.cType;
      v.sqlType = b.sqlType;
      v.precision = b.columnSize;
      v.scale = b.scale;
      v.value = b.value;
      v.lengthOrIndicator = b.lengthIndicator;
      bound[i] = &v;
    }
    const hostvalues::ValueStatus status = hostvalues::BuildParameterEntries(bound, count, data->parameterBlock);
    if (status != hostvalues::ValueStatus::kOk) AnswerValueStatus(statement, status);
  } catch (const std::bad_alloc&) {
    data->parameterBlock.entries.clear();
    data->parameterBlock.values.Clear();
    statement.Fail(strings::kStateS1001, strings::kMsgMemoryAllocationFailure);
  }
}

void CHostEngine::FetchDrda(CStatementView& statement) {
  CStatementData* data = statement.Data();
  const CConnectionData* connection = statement.Connection().Data();
  if (data == nullptr || connection == nullptr) return;
  char* row = nullptr;
  std::uint16_t* columnEnds = nullptr;
  const std::int32_t rc = libraries_.DrdaFetch(connection->drdaLinkHandle, data->drdaSection, &row, &columnEnds);
  const bool hasRow = (rc == 0 || rc == drdalib::kOkWithInfo) && row != nullptr && columnEnds != nullptr;
  data->drdaRow = hasRow ? reinterpret_cast<const std::uint8_t*>(row) : nullptr;
  data->drdaColumnEnds = hasRow ? columnEnds : nullptr;
  data->ResetReadPositions();
  if (rc == drdalib::kEndOfData) {
    // The result has ended: the library's cursor is closed now rather than at the next open.
    libraries_.DrdaClose(connection->drdaLinkHandle, data->drdaSection, 0);
    data->drdaCursorOpen = false;
  }
  if (rc != 0) ThrowDrdaError(rc, statement);
  if (!hasRow) AnswerValueStatus(statement, hostvalues::ValueStatus::kInvalidHostData);
}

void CHostEngine::CloseCursorDrda(CStatementView& statement, int release) {
  CStatementData* data = statement.Data();
  const CConnectionData* connection = statement.Connection().Data();
  if (data == nullptr || connection == nullptr || data->drdaSection == 0) return;
  // The close of a cursor always succeeds here; the library gives a released section back
  // whatever the host answers.
  libraries_.DrdaClose(connection->drdaLinkHandle, data->drdaSection, release);
  data->drdaCursorOpen = false;
  data->drdaRow = nullptr;
  data->drdaColumnEnds = nullptr;
  if (release != 0) data->drdaSection = 0;
}

void CHostEngine::ThrowDrdaError(std::int32_t code, CStatementView& statement) {
  const auto rc = static_cast<std::uint16_t>(code);
  if (rc == drdalib::kEndOfData) throw CODBCException(SQL_NO_DATA_FOUND);
  constexpr std::uint16_t kTextSize = 512;
  std::vector<char> text(kTextSize, '\0');
  std::uint16_t length = kTextSize;
  libraries_.DrdaErrorMsg(text.data(), &length);
  if (length > kTextSize) {
    text.assign(length, '\0');
    libraries_.DrdaErrorMsg(text.data(), &length);
  }
  text.back() = '\0';
  std::string message(strings::Load(strings::kMsgPrefixSql400));
  message += strings::Load(strings::kMsgPrefixDrda);
  message += text.data();
  if (rc == drdalib::kOkWithInfo) {
    statement.PostErrorText(strings::Load(strings::kState01000), 1, message);
    throw CODBCException(SQL_SUCCESS_WITH_INFO);
  }
  statement.PostErrorText(strings::Load(strings::kStateS1000), rc, message);
  throw CODBCException(SQL_ERROR);
}
