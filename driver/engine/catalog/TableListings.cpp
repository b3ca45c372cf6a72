// The SQLTables listings, kept in memory in the statement data's result list: the host's
// libraries, its tables (from the SELECT over the cross-reference file or an EXTRACT reply),
// the owners of a pattern and the table types.
#include <algorithm>
#include <string>
#include <vector>

#include "driver/engine/HostEngine.h"
#include "driver/engine/TransferRecords.h"
#include "driver/engine/WaitCursor.h"
#include "platform/AsciiText.h"

namespace {

// The layout of a record of the SELECT over the host's cross-reference file (host level 4).
constexpr std::size_t kNameAt = 2;
constexpr std::size_t kMaxNameLength = 128;
constexpr std::size_t kLibraryAt = 130;
constexpr std::size_t kLibraryLength = 10;
constexpr std::size_t kTypeAt = 140;
constexpr std::size_t kTypeLength = 2;
constexpr std::size_t kRemarksAt = 142;
constexpr std::size_t kRemarksLength = 50;

// Adds each ','-separated part of a library list that is neither empty nor "%", cut before
// its first '/'.
void AddListParts(CStatementData& data, std::string_view list) {
  std::size_t pos = 0;
  while (pos <= list.size()) {
    std::size_t end = std::min(list.find(',', pos), list.size());
    std::string_view part = list.substr(pos, end - pos);
    if (!part.empty() && part != "%") {
      std::string name(part.substr(0, part.find('/')));
      CHostEngine::AddQualifierOwnerPair(data, name, "");
    }
    pos = end + 1;
  }
}

std::string TableTypeText(std::string_view hostType) {
  if (hostType == "PF" || hostType == "LF" || hostType == "TB") return "TABLE";
  if (hostType == "VW") return "VIEW ";
  if (hostType == "IX") return "INDEX";
  return {};
}

}  // namespace

void CHostEngine::AddQualifierOwnerPair(CStatementData& data, std::string& first, std::string_view second) {
  first = platform::AsciiUpperCopy(platform::Trim(first));

  if (!data.resultList) data.resultList = std::make_unique<std::vector<CQualifierOwnerRow>>();
  std::vector<CQualifierOwnerRow>& rows = *data.resultList;
  auto at = std::find_if(rows.begin(), rows.end(), [&](const CQualifierOwnerRow& r) { return !(r.first < first); });
  if (at != rows.end() && at->first == first && at->second == second) return;
  rows.insert(at, CQualifierOwnerRow{first, std::string(second)});
}

void CHostEngine::FreeResultList(CStatementData& data) { data.resultList.reset(); }

void CHostEngine::ListHostLibraries(CStatementView& statement, std::string_view requestText) {
  CStatementData& data = *statement.Data();
  const CConnectionView& c = data.Connection();
  {
    CWaitCursorScope wait(WaitCursor());
    std::string text(requestText);
    if (OpenTransferRequest(c, text.c_str(), data.transferRequest) == 0) {
      CTransferRecordReader records(libraries_, data.transferRequest);
      while (records.Next()) {
        std::string name = records.Text(0, records.Length());
        AddQualifierOwnerPair(data, name, "");
      }
      FinishTransferRequest(c, data.transferRequest);
    }
  }
  // The libraries of the connection's list, whether or not the host answered. (The list as a
  // whole is no library and gives no row.)
  AddListParts(data, c.OpenedDatabase());
}

void CHostEngine::ListHostTables(CStatementView& statement, std::string_view requestText, int hostLevel) {
  CStatementData& data = *statement.Data();
  const CConnectionView& c = data.Connection();
  CWaitCursorScope wait(WaitCursor());
  std::string text(requestText);
  if (OpenTransferRequest(c, text.c_str(), data.transferRequest) != 0) return;
  CTransferRecordReader records(libraries_, data.transferRequest);
  while (records.Next()) {
    if (hostLevel == 4) {
      // A row of the cross-reference file: the name's length, the name, then the library, the
      // type and the remarks at fixed places. A record too short for its fields is skipped.
      std::size_t length = records.Length();
      if (length < kRemarksAt) continue;
      const auto* bytes = reinterpret_cast<const unsigned char*>(records.Bytes());
      std::size_t n = static_cast<std::size_t>(bytes[0] << 8 | bytes[1]);
      if (n > kMaxNameLength) continue;
      std::string type = TableTypeText(records.Text(kTypeAt, kTypeLength));
      if (type.empty()) continue;
      std::string name = records.Text(kNameAt, n);
      std::string library = records.Text(kLibraryAt, kLibraryLength);
      std::string remarks = records.Text(kRemarksAt, std::min(kRemarksLength, length - kRemarksAt));
      remarks.resize(kRemarksLength, ' ');
      std::string row = library + name + std::string(kMaxNameLength - n, ' ') + type + remarks;
      AddQualifierOwnerPair(data, name, row);
    } else {
      // An EXTRACT reply: the lengths of its fields; the name is the first field, reduced to
      // the part after its '/', the row the first l[2] bytes. A record shorter than either is
      // skipped.
      if (records.LengthAt(0) > records.RecordLength() || records.LengthAt(2) > records.RecordLength()) continue;
      std::string name = records.Text(0, records.LengthAt(0));
      if (std::size_t slash = name.find('/'); slash != std::string::npos) name.erase(0, slash + 1);
      std::string row = records.Text(0, records.LengthAt(2));
      AddQualifierOwnerPair(data, name, row);
    }
  }
  FinishTransferRequest(c, data.transferRequest);
}

void CHostEngine::SplitOwnerPattern(CStatementView& statement) {
  CStatementData& data = *statement.Data();
  const std::string& text = data.catalogQualifier.empty() ? data.Connection().Database() : data.catalogQualifier;
  AddListParts(data, text);
}

void CHostEngine::ListTableTypes(CStatementView& statement) {
  std::string table = "TABLE";
  AddQualifierOwnerPair(*statement.Data(), table, "");
}
