// Lists read from the host through the transfer library: the libraries SQLBrowseConnect
// offers, the host systems of the router, and the in-memory listings of SQLTables.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "driver/api/Connection.h"
#include "driver/api/DriverApp.h"
#include "driver/api/Statement.h"
#include "driver/engine/ConnectDialog.h"
#include "driver/engine/HostEngine.h"
#include "driver/engine/HostLibraries.h"
#include "driver/engine/WaitCursor.h"
#include "ui/Dialogs.h"

namespace {

constexpr const char* kLibraryRequest = "EXTRACT TABLES ";
// No listing reads more records than this from one request.
constexpr int kMaxRecords = 1 << 20;

// The layout of a record of the SELECT over the host's cross-reference file (host level 4).
constexpr std::size_t kNameAt = 2;
constexpr std::size_t kMaxNameLength = 128;
constexpr std::size_t kLibraryAt = 130;
constexpr std::size_t kLibraryLength = 10;
constexpr std::size_t kTypeAt = 140;
constexpr std::size_t kTypeLength = 2;
constexpr std::size_t kRemarksAt = 142;
constexpr std::size_t kRemarksLength = 50;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimmedRight(std::string text) {
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
  return text;
}

// The records of an open transfer request, each handed over as the bytes its first length
// gives and with the lengths the library wrote.
class CRecordReader {
 public:
  CRecordReader(CHostLibraries& libraries, std::int32_t handle) : libraries_(libraries), handle_(handle) {}

  bool Next() {
    if (count_++ >= kMaxRecords) return false;
    record_ = nullptr;
    lengths_ = nullptr;
    return libraries_.KtfFetch(handle_, xferlib::kFetchRecord, &record_, &lengths_) == 0 && record_ && lengths_;
  }
  std::size_t Length() const { return lengths_[0]; }
  std::uint16_t LengthAt(std::size_t i) const { return lengths_[i]; }
  // Bytes [at, at + n) of the record translated to ANSI; the record itself stays as it is.
  std::string Text(std::size_t at, std::size_t n) const {
    std::string text(record_ + at, n);
    libraries_.KtfEbcdicToAnsi(handle_, text.data(), text.data(), static_cast<std::uint16_t>(n));
    return text;
  }
  const char* Bytes() const { return record_; }

 private:
  CHostLibraries& libraries_;
  std::int32_t handle_;
  char* record_ = nullptr;
  std::uint16_t* lengths_ = nullptr;
  int count_ = 0;
};

std::uint16_t OpenRequest(const CConnection& c, const char* text, std::int32_t& handle) {
  const CConnectionData* data = c.Data();
  if (data == nullptr) return CHostLibraries::kTransferNotAvailable;
  return TheApp().HostLibraries().KtfRequest(data->routerKind, data->luAlias.c_str(), c.Server().c_str(),
                                             c.UserId().c_str(), c.Password().c_str(), xferlib::kOpen, text,
                                             static_cast<std::uint16_t>(data->hostCodePage),
                                             static_cast<std::uint16_t>(data->appcBufferLength), &handle);
}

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

void CHostEngine::FinishTransferRequest(const CConnection& c, std::int32_t& handle) {
  if (const CConnectionData* data = c.Data()) {
    CHostLibraries& libraries = TheApp().HostLibraries();
    for (std::uint16_t code : {xferlib::kFinish, xferlib::kRelease})
      libraries.KtfRequest(data->routerKind, data->luAlias.c_str(), c.Server().c_str(), c.UserId().c_str(),
                           c.Password().c_str(), code, "", static_cast<std::uint16_t>(data->hostCodePage), 0,
                           &handle);
  }
  handle = -1;
}

void CHostEngine::ListDatabases(CConnection& c, std::string_view prefix, std::string& list) {
  if (c.Data() == nullptr) return;
  list.assign(prefix);
  list += '{';
  {
    CWaitCursorScope wait(waitCursor_);
    std::int32_t handle = -1;
    if (OpenRequest(c, kLibraryRequest, handle) == 0) {
      CRecordReader records(TheApp().HostLibraries(), handle);
      bool first = true;
      while (records.Next()) {
        std::string name = records.Text(0, records.Length());
        std::size_t blank = name.find(' ');
        if (blank != std::string::npos && blank > 0) name.resize(blank);
        name = TrimmedRight(std::move(name));
        if (!first) list += ',';
        list += name;
        first = false;
      }
      FinishTransferRequest(c, handle);
    }
  }
  list += '}';
}

void CHostEngine::FillSystemList(HWND dialog) {
  CHostLibraries& libraries = TheApp().HostLibraries();
  libraries.LoadRouterLibrary();
  char names[appc::kMaxSystems][appc::kSystemNameSize] = {};
  std::uint16_t count = 0;
  if (libraries.RouterQuerySystems(0, &count, names) != 0) return;
  for (std::size_t i = 0; i < std::min<std::size_t>(count, appc::kMaxSystems); ++i) {
    std::string name(names[i], ::strnlen(names[i], appc::kSystemNameSize));
    ui::SendDlgItemMessage(dialog, connectdialog::kHostSystemCombo, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(name.c_str()));
  }
}

// ---- The SQLTables listings --------------------------------------------------------------

void CHostEngine::AddQualifierOwnerPair(CStatementData& data, std::string& first, std::string_view second) {
  auto begin = std::find_if_not(first.begin(), first.end(), IsBlank);
  auto end = std::find_if_not(first.rbegin(), first.rend(), IsBlank).base();
  first = begin < end ? std::string(begin, end) : std::string();
  for (char& c : first) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  if (!data.resultList) data.resultList = std::make_unique<std::vector<CQualifierOwnerRow>>();
  std::vector<CQualifierOwnerRow>& rows = *data.resultList;
  auto at = std::find_if(rows.begin(), rows.end(), [&](const CQualifierOwnerRow& r) { return !(r.first < first); });
  if (at != rows.end() && at->first == first && at->second == second) return;
  rows.insert(at, CQualifierOwnerRow{first, std::string(second)});
}

void CHostEngine::FreeResultList(CStatementData& data) { data.resultList.reset(); }

void CHostEngine::ListHostLibraries(CStatement& statement, std::string_view requestText) {
  CStatementData& data = *statement.Data();
  const CConnection& c = data.Connection();
  {
    CWaitCursorScope wait(waitCursor_);
    std::string text(requestText);
    if (OpenRequest(c, text.c_str(), data.transferRequest) == 0) {
      CRecordReader records(TheApp().HostLibraries(), data.transferRequest);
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

void CHostEngine::ListHostTables(CStatement& statement, std::string_view requestText, int hostLevel) {
  CStatementData& data = *statement.Data();
  const CConnection& c = data.Connection();
  CWaitCursorScope wait(waitCursor_);
  std::string text(requestText);
  if (OpenRequest(c, text.c_str(), data.transferRequest) != 0) return;
  CRecordReader records(TheApp().HostLibraries(), data.transferRequest);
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
      // the part after its '/', the row the first l[2] bytes.
      std::string name = records.Text(0, records.LengthAt(0));
      if (std::size_t slash = name.find('/'); slash != std::string::npos) name.erase(0, slash + 1);
      std::string row = records.Text(0, records.LengthAt(2));
      AddQualifierOwnerPair(data, name, row);
    }
  }
  FinishTransferRequest(c, data.transferRequest);
}

void CHostEngine::SplitOwnerPattern(CStatement& statement) {
  CStatementData& data = *statement.Data();
  const std::string& text = data.catalogQualifier.empty() ? data.Connection().Database() : data.catalogQualifier;
  AddListParts(data, text);
}

void CHostEngine::ListTableTypes(CStatement& statement) {
  std::string table = "TABLE";
  AddQualifierOwnerPair(*statement.Data(), table, "");
}
