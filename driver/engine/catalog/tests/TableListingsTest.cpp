// The SQLTables listings of the engine, read from the tests' transfer library: tables of the
// cross-reference file and of an EXTRACT reply, the host's libraries with the connection's,
// owners and table types, sorted without duplicates.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/engine/tests/TransferEngineFixture.h"

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

class HostListsTest : public enginetest::CTransferEngineTest {
 protected:
  Rows Listed() const {
    Rows rows;
    if (statement_.Data()->resultList)
      for (const auto& r : *statement_.Data()->resultList) rows.emplace_back(r.first, r.second);
    return rows;
  }
};

// A row of the SELECT over the cross-reference file: the name's length and the name in a
// field of 128, the library, the type and the remarks.
std::string CrossReferenceRow(std::string_view name, std::string_view library, std::string_view type,
                              std::string_view remarks) {
  std::string row;
  row += static_cast<char>(name.size() >> 8);
  row += static_cast<char>(name.size() & 0xFF);
  std::string text = std::string(name) + std::string(128 - name.size(), ' ') + std::string(library) +
                     std::string(10 - library.size(), ' ') + std::string(type) + std::string(remarks) +
                     std::string(50 - remarks.size(), ' ');
  return row + CFakeTransfer::Host(text);
}

TEST_F(HostListsTest, TablesOfTheCrossReferenceFileAreReadByTheirFieldsAndBadRowsSkipped) {
  xfer_->AddBytes(CrossReferenceRow("QCUSTCDT", "QIWS", "PF", "Customers"));
  xfer_->AddBytes(CrossReferenceRow("CUSTVIEW", "QIWS", "VW", ""));
  xfer_->AddBytes(CrossReferenceRow("ALLTYPES", "QIWS", "LF", "All types"));
  xfer_->AddBytes(CrossReferenceRow("CUSTIDX", "QIWS", "IX", ""));
  xfer_->AddBytes(CrossReferenceRow("ODDTYPE", "QIWS", "XX", "no table"));
  std::string tooLong = CrossReferenceRow("NAME", "QIWS", "PF", "");
  tooLong[0] = 0x01;  // a name of 260 bytes in a field of 128
  xfer_->AddBytes(tooLong);
  xfer_->AddBytes(CrossReferenceRow("SHORT", "QIWS", "PF", "").substr(0, 141));
  engine_.ListHostTables(statement_, "SELECT ...", 4);
  auto second = [](std::string_view name, const char* type, std::string_view remarks) {
    return "QIWS      " + std::string(name) + std::string(128 - name.size(), ' ') + type + std::string(remarks) +
           std::string(50 - remarks.size(), ' ');
  };
  EXPECT_EQ(Listed(), (Rows{
                          {"ALLTYPES", second("ALLTYPES", "TABLE", "All types")},
                          {"CUSTIDX", second("CUSTIDX", "INDEX", "")},
                          {"CUSTVIEW", second("CUSTVIEW", "VIEW ", "")},
                          {"QCUSTCDT", second("QCUSTCDT", "TABLE", "Customers")},
                      }));
  EXPECT_EQ(statement_.Data()->transferRequest, -1);
  EXPECT_FALSE(xfer_->IsOpen());
}

TEST_F(HostListsTest, TablesOfAnExtractReplyTakeTheirFieldLengths) {
  xfer_->AddBytes(CFakeTransfer::Host("QIWS/QCUSTCDT  TABLE rest"), {13, 2, 20});
  xfer_->AddBytes(CFakeTransfer::Host("plain"), {5, 0, 5});
  // Field lengths beyond the record's own length: the record is skipped, nothing past it read.
  xfer_->AddBytes(CFakeTransfer::Host("QIWS/NAMEPAST"), {40, 0, 13});
  xfer_->AddBytes(CFakeTransfer::Host("QIWS/ROWPAST"), {12, 0, 76});
  xfer_->AddBytes(CFakeTransfer::Host("QIWS/EXACT"), {10, 0, 10});
  engine_.ListHostTables(statement_, "EXTRACT TABLES", 3);
  EXPECT_EQ(Listed(), (Rows{{"EXACT", "QIWS/EXACT"}, {"PLAIN", "plain"}, {"QCUSTCDT", "QIWS/QCUSTCDT  TABLE"}}));
  EXPECT_FALSE(xfer_->IsOpen());
}

TEST_F(HostListsTest, LibrariesOwnersAndTypesAreSortedWithoutDuplicates) {
  // The connection's library list as it opened (upper-cased).
  connection_.openedDatabase = "QIWS,QGPL/X,%,,LIB3";
  xfer_->AddText("ZLIB");
  xfer_->AddText(" QIWS ");
  engine_.ListHostLibraries(statement_, "EXTRACT LIBRARIES");
  // The host's libraries and those of the connection's list, once each; the list as a whole
  // is no library.
  EXPECT_EQ(Listed(), (Rows{{"LIB3", ""}, {"QGPL", ""}, {"QIWS", ""}, {"ZLIB", ""}}));
  EXPECT_FALSE(xfer_->IsOpen());

  CStatementData& data = *statement_.Data();
  CHostEngine::FreeResultList(data);
  EXPECT_EQ(data.resultList, nullptr);
  data.catalogQualifier = "OWN1,own2/FILE";
  engine_.SplitOwnerPattern(statement_);
  engine_.ListTableTypes(statement_);
  EXPECT_EQ(Listed(), (Rows{{"OWN1", ""}, {"OWN2", ""}, {"TABLE", ""}}));

  // Equal first strings keep the newest in front; an exact duplicate of that row is dropped.
  CHostEngine::FreeResultList(data);
  for (auto [first, second] : {std::pair{"LIB2", ""}, {"LIB1", ""}, {"LIB2", ""}, {"lib1", "b"}, {"LIB1", "b"}}) {
    std::string f = first;
    CHostEngine::AddQualifierOwnerPair(data, f, second);
  }
  EXPECT_EQ(Listed(), (Rows{{"LIB1", "b"}, {"LIB1", ""}, {"LIB2", ""}}));
}

}  // namespace
