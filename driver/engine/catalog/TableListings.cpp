// The SQLTables listings, kept in memory in the statement data's result list: the host's
// libraries, its tables (from the SELECT over the cross-reference file or an EXTRACT reply),
// the owners of a pattern and the table types.
#include <algorithm>
#include <string>
#include <vector>

#include "driver/engine/HostEngine.h"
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

void CHostEngine::ListHostLibraries(CStatementView& statement, std::string_view requestText, std::string_view title) {
  CStatementData& data = *statement.Data();
  RunCatalogListing(statement, std::string(requestText), title, [&](const CCatalogRecord& record) {
    // A library's name, then its text after a blank.
    std::string name(platform::TrimLeft(record.Text(0, record.bytes.size())));
    name.resize(std::min(name.find(' '), name.size()));
    if (!name.empty()) AddQualifierOwnerPair(data, name, "");
  });
  // The libraries of the connection's list. (The list as a whole is no library and gives no row.)
  AddListParts(data, data.Connection().OpenedDatabase());
}

void CHostEngine::ListHostTables(CStatementView& statement, std::string_view requestText, int hostLevel,
                                 std::string_view title) {
  CStatementData& data = *statement.Data();
  RunCatalogListing(statement, std::string(requestText), title, [&](const CCatalogRecord& record) {
    const std::size_t length = record.bytes.size();
    if (hostLevel == 4) {
      // A row of the cross-reference file: the name's length, the name, then the library, the
      // type and the remarks at fixed places. A record too short for its fields is skipped.
      if (length < kRemarksAt) return;
      std::size_t n = static_cast<std::size_t>(record.bytes[0] << 8 | record.bytes[1]);
      if (n > kMaxNameLength) return;
      std::string type = TableTypeText(record.Text(kTypeAt, kTypeLength));
      if (type.empty()) return;
      std::string name = record.Text(kNameAt, n);
      std::string library = record.Text(kLibraryAt, kLibraryLength);
      std::string remarks = record.Text(kRemarksAt, kRemarksLength);
      remarks.resize(kRemarksLength, ' ');
      std::string row = library + name + std::string(kMaxNameLength - n, ' ') + type + remarks;
      AddQualifierOwnerPair(data, name, row);
    } else {
      // An EXTRACT reply: the name is the first field, reduced to the part after its '/', the
      // row the record's row length. A record shorter than either is skipped.
      if (record.firstFieldLength > length || record.rowLength > length) return;
      std::string name = record.Text(0, record.firstFieldLength);
      if (std::size_t slash = name.find('/'); slash != std::string::npos) name.erase(0, slash + 1);
      std::string row = record.Text(0, record.rowLength);
      AddQualifierOwnerPair(data, name, row);
    }
  });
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
