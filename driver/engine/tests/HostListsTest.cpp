// The lists the engine reads through the transfer library: the libraries SQLBrowseConnect and
// the connect dialog offer, and the SQLTables listings. A transfer library of the tests' own
// serves the records and notes every request; the connection itself is opened on the test host.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/api/Connection.h"
#include "driver/api/DriverApp.h"
#include "driver/api/Statement.h"
#include "driver/api/tests/InProcessDriver.h"
#include "driver/engine/ConnectDialog.h"
#include "platform/Directories.h"
#include "tests/support/DriverHostFixture.h"
#include "ui/Script.h"

namespace {

using inprocess::Diagnostic;
using inprocess::Sql;

// The tests' transfer library, as the driver code of this process loaded it.
class CFakeTransfer {
 public:
  // The address of the static finds the module holding this code, and the library is looked for
  // beside it. Opening a file that is already loaded gives the same instance, so the records set
  // here are the ones the driver reads.
  CFakeTransfer() {
    static int anchor;
    std::string path = (platform::ModuleDirectory(&anchor) / "libvqxfer32.so").string();
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error("no test transfer library at " + path);
    reset_ = Bind<void()>("FakeTransfer_Reset");
    setOpenResult_ = Bind<void(std::uint16_t)>("FakeTransfer_SetOpenResult");
    addRecord_ = Bind<void(const char*, std::uint16_t, const std::uint16_t*, int)>("FakeTransfer_AddRecord");
    callCount_ = Bind<int()>("FakeTransfer_CallCount");
    call_ = Bind<const char*(int)>("FakeTransfer_Call");
    isOpen_ = Bind<int()>("FakeTransfer_IsOpen");
    // The library can stay loaded between tests, so records and notes left by an earlier one are
    // cleared.
    reset_();
  }
  // Gives back only this object's reference; the library stays loaded while the driver holds its
  // own.
  ~CFakeTransfer() { ::dlclose(handle_); }

  // The library's host encoding: every byte with its high bit flipped.
  static std::string Host(std::string_view ansi) {
    std::string bytes(ansi);
    for (char& c : bytes) c = static_cast<char>(c ^ 0x80);
    return bytes;
  }
  void AddText(std::string_view ansi) { AddBytes(Host(ansi)); }
  // Without lengths the record is passed with a count of 0. The size travels in 16 bits, so a
  // record must stay below 65536 bytes.
  void AddBytes(const std::string& bytes, std::vector<std::uint16_t> lengths = {}) {
    addRecord_(bytes.data(), static_cast<std::uint16_t>(bytes.size()), lengths.data(),
               static_cast<int>(lengths.size()));
  }
  void SetOpenResult(std::uint16_t rc) { setOpenResult_(rc); }
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (int i = 0; i < callCount_(); ++i) calls.emplace_back(call_(i));
    return calls;
  }
  bool IsOpen() const { return isOpen_() != 0; }

 private:
  // Throws on a missing name, so a mismatch with the library shows up in SetUp and not as a call
  // through a null pointer.
  template <class F>
  F* Bind(const char* name) {
    auto* f = reinterpret_cast<F*>(::dlsym(handle_, name));
    if (!f) throw std::runtime_error(std::string("the test transfer library lacks ") + name);
    return f;
  }
  void* handle_;
  void (*reset_)();
  void (*setOpenResult_)(std::uint16_t);
  void (*addRecord_)(const char*, std::uint16_t, const std::uint16_t*, int);
  int (*callCount_)();
  const char* (*call_)(int);
  int (*isOpen_)();
};

class HostListsTest : public testsupport::CDriverHostFixture {
 protected:
  void SetUp() override {
    CDriverHostFixture::SetUp();
    // Stops when the base failed, since its ASSERT returns only from its own SetUp.
    if (HasFatalFailure()) return;
    ASSERT_EQ(SQLAllocEnv(&henv_), SQL_SUCCESS);
    ASSERT_EQ(SQLAllocConnect(henv_, &hdbc_), SQL_SUCCESS);
    xfer_ = std::make_unique<CFakeTransfer>();
  }
  void TearDown() override {
    if (hdbc_ && Dbc().IsConnected()) SQLDisconnect(hdbc_);
    if (hdbc_) SQLFreeConnect(hdbc_);
    if (henv_) SQLFreeEnv(henv_);
    // Released after the handles, so the library's notes are still reachable while the driver
    // disconnects and frees them.
    xfer_.reset();
    CDriverHostFixture::TearDown();
  }
  void Open(const char* dsn = kDataSource) {
    ASSERT_EQ(SQLConnect(hdbc_, Sql(dsn), SQL_NTS, Sql(User().name.c_str()), SQL_NTS, Sql(User().password.c_str()),
                         SQL_NTS),
              SQL_SUCCESS)
        << Diagnostic(nullptr, hdbc_, nullptr);
  }
  CConnection& Dbc() const { return *static_cast<CConnection*>(hdbc_); }
  CHostEngine& Engine() const { return *static_cast<CHostEngine*>(TheApp().GetEngine()); }
  // The request the library saw as its notes write it, for the test host's user.
  std::string Request(int code, const std::string& text, int bufferLength, const std::string& handle,
                      int codePage = kCcsid, int kind = 1) const {
    // The fields are code, provider kind, an empty field, system, user, password, text, code page,
    // buffer length and handle, in that order. An exact match therefore also proves which
    // credentials the engine sent.
    return std::to_string(code) + "|" + std::to_string(kind) + "||" + SystemName() + "|" + User().name + "|" +
           User().password + "|" + text + "|" + std::to_string(codePage) + "|" + std::to_string(bufferLength) + "|" +
           handle;
  }
  static std::vector<std::pair<std::string, std::string>> Rows(const CStatement& s) {
    std::vector<std::pair<std::string, std::string>> rows;
    // A statement without a result list reads as no rows.
    if (s.Data()->resultList)
      for (const auto& r : *s.Data()->resultList) rows.emplace_back(r.first, r.second);
    return rows;
  }

  SQLHENV henv_ = nullptr;
  SQLHDBC hdbc_ = nullptr;
  std::unique_ptr<CFakeTransfer> xfer_;
};

TEST_F(HostListsTest, ListDatabasesGivesTheHeadsOfTheHostsRecords) {
  Open();
  xfer_->AddText("QGPL      General purpose library");
  xfer_->AddText("QIWS   ");
  xfer_->AddText(" LEADING  X  ");
  std::string list = "untouched";
  Engine().ListDatabases(Dbc(), "DATABASE=", list);
  // The description after the first name is cut and trailing blanks go, but leading and inner
  // blanks stay, as in " LEADING  X".
  EXPECT_EQ(list, "DATABASE={QGPL,QIWS, LEADING  X}");
  // The opening request carries -1 as its handle; the two that follow carry 4711, the handle the
  // test library gave out.
  EXPECT_EQ(xfer_->Calls(), (std::vector<std::string>{Request(1, "EXTRACT TABLES ", 32767, "-1"),
                                                      Request(4, "", 0, "4711"), Request(7, "", 0, "4711")}));
  EXPECT_FALSE(xfer_->IsOpen());

  // A request the host refuses gives the empty list.
  xfer_->SetOpenResult(4);
  Engine().ListDatabases(Dbc(), "DATABASE=", list);
  EXPECT_EQ(list, "DATABASE={}");
  // Three requests from the first list and one from the refused one: nothing is sent to finish a
  // request that never opened.
  EXPECT_EQ(xfer_->Calls().size(), 4u);
}

TEST_F(HostListsTest, BrowseOffersTheLibrariesOfTheHostOfItsOwnDataSourceOnly) {
  AddDataSource("OTHERDSN");
  Open();
  // The connect and disconnect before browsing leave the handle with a host it has already
  // reached, which is what the browse below draws its libraries from.
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);
  xfer_->AddText("QGPL");
  xfer_->AddText("QIWS");
  char out[256] = {};
  SQLSMALLINT length = 0;
  std::string request = std::string("DSN=") + kDataSource + ";UID=" + User().name + ";PWD=" + User().password;
  EXPECT_EQ(SQLBrowseConnect(hdbc_, Sql(request.c_str()), SQL_NTS, reinterpret_cast<SQLCHAR*>(out), sizeof out,
                             &length),
            SQL_NEED_DATA);
  EXPECT_STREQ(out, "DATABASE={QGPL,QIWS}");
  // The length leaves out the NUL: 9 for "DATABASE=", 2 braces, two names of 4 and a comma make
  // 20.
  EXPECT_EQ(length, 20);
  ASSERT_EQ(SQLBrowseConnect(hdbc_, Sql("DATABASE=qiws"), SQL_NTS, reinterpret_cast<SQLCHAR*>(out), sizeof out,
                             &length),
            SQL_SUCCESS)
      << Diagnostic(nullptr, hdbc_, nullptr);
  // The library was given in lower case and is kept in upper case.
  EXPECT_EQ(Dbc().Database(), "QIWS");
  ASSERT_EQ(SQLDisconnect(hdbc_), SQL_SUCCESS);

  // The same handle browsing another data source: nothing goes to the host of the first one,
  // and the data source's own Database key is taken.
  std::size_t requests = xfer_->Calls().size();
  request = "DSN=OTHERDSN;UID=" + User().name + ";PWD=" + User().password;
  EXPECT_EQ(SQLBrowseConnect(hdbc_, Sql(request.c_str()), SQL_NTS, reinterpret_cast<SQLCHAR*>(out), sizeof out,
                             &length),
            SQL_SUCCESS)
      << Diagnostic(nullptr, hdbc_, nullptr);
  // The count taken before the second browse has not moved, so no list was requested for the other
  // data source.
  EXPECT_EQ(xfer_->Calls().size(), requests);
  EXPECT_EQ(Dbc().Database(), "QIWS");
}

TEST_F(HostListsTest, TheDialogsDatabaseListIsReadOncePerDialog) {
  xfer_->AddText("QIWS      Sample library");
  xfer_->AddText("QGPL");
  std::vector<std::string> items;
  ui::UserScript script;
  // The user ID is typed with a leading blank; the expected requests below carry the name without
  // it.
  script.Type(connectdialog::kUserIdEdit, " " + User().name)
      .Type(connectdialog::kPasswordEdit, User().password)
      .DropDown(connectdialog::kDatabaseCombo)
      .DropDown(connectdialog::kDatabaseCombo)
      .Inspect([&](const ui::DialogView& v) { items = v.Control(connectdialog::kDatabaseCombo).items; })
      .Type(connectdialog::kDatabaseCombo, "QIWS")
      .Click(IDOK);
  ui::ActiveScript user(std::move(script));
  std::string in = std::string("DSN=") + kDataSource;
  ASSERT_EQ(SQLDriverConnect(hdbc_, nullptr, Sql(in.c_str()), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_PROMPT),
            SQL_SUCCESS)
      << Diagnostic(nullptr, hdbc_, nullptr);
  // The items come out sorted, although the records arrived the other way round, and keep the
  // whole record text with its description.
  EXPECT_EQ(items, (std::vector<std::string>{"QGPL", "QIWS      Sample library"}));
  EXPECT_EQ(Dbc().Database(), "QIWS");
  // Two drop-downs give one open and one closing request. The dialog reads with a buffer of 2048
  // and ends with code 5, unlike the browse list with its 32767 and its codes 4 and 7.
  EXPECT_EQ(xfer_->Calls(), (std::vector<std::string>{Request(1, "EXTRACT TABLES ", 2048, "-1"),
                                                      Request(5, "EXTRACT TABLES ", 0, "4711")}));
  EXPECT_TRUE(user.Record().errors.empty());
}

TEST_F(HostListsTest, ARefusedListSaysSoOnceAndLeavesOneBlankEntry) {
  xfer_->SetOpenResult(4);
  std::vector<std::string> items;
  ui::UserScript script;
  // The list is dropped down twice but only one message box is answered, so a second box would
  // break the count checked below.
  script.DropDown(connectdialog::kDatabaseCombo)
      .Answer(IDOK, "Check User ID and/or Password")
      .DropDown(connectdialog::kDatabaseCombo)
      .Inspect([&](const ui::DialogView& v) { items = v.Control(connectdialog::kDatabaseCombo).items; })
      .Click(IDCANCEL);
  ui::ActiveScript user(std::move(script));
  std::string in = std::string("DSN=") + kDataSource;
  EXPECT_EQ(SQLDriverConnect(hdbc_, nullptr, Sql(in.c_str()), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_PROMPT),
            SQL_NO_DATA_FOUND);
  // The single blank entry makes the list non-empty, and the second drop-down sends no new
  // request.
  EXPECT_EQ(items, std::vector<std::string>{" "});
  EXPECT_EQ(xfer_->Calls().size(), 1u);
  auto record = user.Record();
  ASSERT_EQ(record.messageBoxes.size(), 1u);
  EXPECT_EQ(record.messageBoxes[0].caption, "DV/ODBC_32 Transfer Connection Error!");
  EXPECT_EQ(record.messageBoxes[0].flags, MB_ICONEXCLAMATION);
  EXPECT_EQ(record.messageBoxes[0].owner, ui::OwnerKind::Dialog);
  EXPECT_TRUE(record.errors.empty());
}

// A row of the SELECT over the cross-reference file: the name's length and the name in a
// field of 128, the library, the type and the remarks.
std::string CrossReferenceRow(std::string_view name, std::string_view library, std::string_view type,
                              std::string_view remarks) {
  std::string row;
  // The length goes high byte first, 8 as 00 08, and stays outside the host encoding because it is
  // a number and not text.
  row += static_cast<char>(name.size() >> 8);
  row += static_cast<char>(name.size() & 0xFF);
  // Each field is padded to its width, so name, library and remarks must not exceed 128, 10 and 50
  // characters; a longer one would wrap the subtraction. With a type of 2 the row is 2 + 128 + 10
  // + 2 + 50 = 192 bytes.
  std::string text = std::string(name) + std::string(128 - name.size(), ' ') + std::string(library) +
                     std::string(10 - library.size(), ' ') + std::string(type) + std::string(remarks) +
                     std::string(50 - remarks.size(), ' ');
  return row + CFakeTransfer::Host(text);
}

TEST_F(HostListsTest, TablesOfTheCrossReferenceFileAreReadByTheirFieldsAndBadRowsSkipped) {
  Open();
  SQLHSTMT hstmt = nullptr;
  ASSERT_EQ(SQLAllocStmt(hdbc_, &hstmt), SQL_SUCCESS);
  CStatement& s = *static_cast<CStatement*>(hstmt);
  xfer_->AddBytes(CrossReferenceRow("QCUSTCDT", "QIWS", "PF", "Customers"));
  xfer_->AddBytes(CrossReferenceRow("CUSTVIEW", "QIWS", "VW", ""));
  xfer_->AddBytes(CrossReferenceRow("ALLTYPES", "QIWS", "LF", "All types"));
  xfer_->AddBytes(CrossReferenceRow("CUSTIDX", "QIWS", "IX", ""));
  xfer_->AddBytes(CrossReferenceRow("ODDTYPE", "QIWS", "XX", "no table"));
  std::string tooLong = CrossReferenceRow("NAME", "QIWS", "PF", "");
  // "NAME" gives the low byte 04, so the length now reads 0x0104.
  tooLong[0] = 0x01;  // a name of 260 bytes in a field of 128
  xfer_->AddBytes(tooLong);
  // Length, name and library take 140 bytes, so 141 cuts the row in the middle of its two-byte
  // type.
  xfer_->AddBytes(CrossReferenceRow("SHORT", "QIWS", "PF", "").substr(0, 141));
  Engine().ListHostTables(s, "SELECT ...", 4);
  auto rows = Rows(s);
  // Builds the expected second string: library in 10, name in 128, a type of five characters and
  // remarks in 50. "VIEW" needs its trailing blank to fill the type's width.
  auto second = [](std::string_view name, const char* type, std::string_view remarks) {
    return "QIWS      " + std::string(name) + std::string(128 - name.size(), ' ') + type + std::string(remarks) +
           std::string(50 - remarks.size(), ' ');
  };
  // PF and LF both become TABLE, VW becomes VIEW and IX becomes INDEX. The unknown type, the
  // overlong name and the cut row are dropped without ending the listing, so four of seven rows
  // remain, sorted by name.
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                      {"ALLTYPES", second("ALLTYPES", "TABLE", "All types")},
                      {"CUSTIDX", second("CUSTIDX", "INDEX", "")},
                      {"CUSTVIEW", second("CUSTVIEW", "VIEW ", "")},
                      {"QCUSTCDT", second("QCUSTCDT", "TABLE", "Customers")},
                  }));
  // A request handle of -1 means the statement holds no open transfer request.
  EXPECT_EQ(s.Data()->transferRequest, -1);
  EXPECT_FALSE(xfer_->IsOpen());
}

TEST_F(HostListsTest, TablesOfAnExtractReplyTakeTheirFieldLengths) {
  Open();
  SQLHSTMT hstmt = nullptr;
  ASSERT_EQ(SQLAllocStmt(hdbc_, &hstmt), SQL_SUCCESS);
  CStatement& s = *static_cast<CStatement*>(hstmt);
  // The first length, 13, covers "QIWS/QCUSTCDT", whose part after the slash becomes the sort
  // name. The last, 20, ends the kept text behind "TABLE", so " rest" is cut.
  xfer_->AddBytes(CFakeTransfer::Host("QIWS/QCUSTCDT  TABLE rest"), {13, 2, 20});
  // A name without a slash is used whole: the sort name is put in upper case while the text stays
  // as sent.
  xfer_->AddBytes(CFakeTransfer::Host("plain"), {5, 0, 5});
  Engine().ListHostTables(s, "EXTRACT TABLES", 3);
  EXPECT_EQ(Rows(s), (std::vector<std::pair<std::string, std::string>>{{"PLAIN", "plain"},
                                                                       {"QCUSTCDT", "QIWS/QCUSTCDT  TABLE"}}));
}

TEST_F(HostListsTest, LibrariesOwnersAndTypesAreSortedWithoutDuplicates) {
  // The list holds the awkward cases: a library the host also reports, a lower-case name with a
  // slash part, a bare wildcard and an empty element. Only QIWS, QGPL and LIB3 come out of it.
  AddDataSource("LISTDSN", {{"Database", "QIWS,qgpl/x,%,,LIB3"}});
  Open("LISTDSN");
  SQLHSTMT hstmt = nullptr;
  ASSERT_EQ(SQLAllocStmt(hdbc_, &hstmt), SQL_SUCCESS);
  CStatement& s = *static_cast<CStatement*>(hstmt);
  xfer_->AddText("ZLIB");
  xfer_->AddText(" QIWS ");
  Engine().ListHostLibraries(s, "EXTRACT LIBRARIES");
  using Rows_ = std::vector<std::pair<std::string, std::string>>;
  // The host's libraries and those of the connection's list, once each; the list as a whole
  // is no library.
  EXPECT_EQ(Rows(s), (Rows_{{"LIB3", ""}, {"QGPL", ""}, {"QIWS", ""}, {"ZLIB", ""}}));
  EXPECT_FALSE(xfer_->IsOpen());

  // The listing calls add to the rows already there, so the list is emptied before the next part.
  CHostEngine::FreeResultList(*s.Data());
  EXPECT_EQ(s.Data()->resultList, nullptr);
  s.Data()->catalogQualifier = "OWN1,own2/FILE";
  Engine().SplitOwnerPattern(s);
  // Adds to the rows of the owner split just above, which is why owners and the type stand in one
  // list.
  Engine().ListTableTypes(s);
  EXPECT_EQ(Rows(s), (Rows_{{"OWN1", ""}, {"OWN2", ""}, {"TABLE", ""}}));

  // Equal first strings keep the newest in front; an exact duplicate of that row is dropped.
  CHostEngine::FreeResultList(*s.Data());
  // LIB1 sorts before LIB2 and the second LIB2 is dropped. "lib1" with "b" is stored in upper case
  // in front of the older LIB1, and the last pair equals that front row, so five additions leave
  // three rows.
  for (auto [first, second] : {std::pair{"LIB2", ""}, {"LIB1", ""}, {"LIB2", ""}, {"lib1", "b"}, {"LIB1", "b"}}) {
    std::string f = first;
    CHostEngine::AddQualifierOwnerPair(*s.Data(), f, second);
  }
  EXPECT_EQ(Rows(s), (Rows_{{"LIB1", "b"}, {"LIB1", ""}, {"LIB2", ""}}));
}

TEST_F(HostListsTest, TheTransferLibraryGetsTheProviderKindOfTheRouterKind) {
  CHostLibraries& libraries = TheApp().HostLibraries();
  // Kinds 1 and 2 share a provider, 3 and 4 map crosswise, and the values tried above 4 fall back
  // to 0.
  const std::pair<std::uint16_t, int> kinds[] = {{0, 2}, {1, 1}, {2, 1}, {3, 4}, {4, 3}, {5, 0}, {7, 0}};
  for (auto [routerKind, providerKind] : kinds) {
    // A handle of 9 cannot be confused with the -1 or 4711 of other requests, so the note shows
    // that this very value was passed through.
    std::int32_t handle = 9;
    ASSERT_EQ(libraries.KtfRequest(routerKind, "", "", "", "", xferlib::kFinish, "", 0, 0, &handle), 0);
    EXPECT_EQ(xfer_->Calls().back(), "4|" + std::to_string(providerKind) + "||||||0|0|9") << routerKind;
  }
  // The environment's end of the session, now that the library is loaded.
  SQLHENV other = nullptr;
  ASSERT_EQ(SQLAllocEnv(&other), SQL_SUCCESS);
  // The fixture's own environment is still allocated here, so the request goes out when an
  // environment is freed, not just when the last one is. It carries provider kind 2, the one
  // router kind 0 maps to above, and no handle.
  ASSERT_EQ(SQLFreeEnv(other), SQL_SUCCESS);
  EXPECT_EQ(xfer_->Calls().back(), "5|2||||||0|0|-1");
}

}  // namespace
