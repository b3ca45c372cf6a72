// Fuzzes what the host reads from a requester: the DSS stream, DDM objects, SQLDTA parameter
// data and SQL texts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "testhost/ddm/Dss.h"
#include "testhost/fdoca/FdocaData.h"
#include "testhost/fdoca/RowEncoder.h"
#include "testhost/store/HostStatement.h"
#include "testhost/store/SampleLibrary.h"

namespace {

// The static local builds the in-memory sample library on the first call only, so later inputs
// share the same database.
testhost::CHostDatabase& Database() {
  static auto db = [] {
    auto d = std::make_unique<testhost::CHostDatabase>(":memory:");
    testhost::CreateSampleLibrary(*d, "FUZZ");
    return d;
  }();
  return *db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  try {
    for (const auto& dss : testhost::ddm::SplitRequestStream(in)) {
      for (const auto& o : testhost::ddm::SplitObjects(dss.body)) {
        try {
          // An object's data may itself be a list of objects, so it is split once more. The inner
          // catch lets a failure at this depth pass and the loop go on to the next object.
          testhost::ddm::SplitObjects(o.data);
        } catch (const testhost::ddm::CSyntaxError&) {
        }
      }
    }
  } catch (const testhost::ddm::CSyntaxError&) {
  }
  auto& db = Database();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto stmt = testhost::CHostStatement::Prepare(db, text, {"FUZZ", "QIWS", "FUZZRDB"});
    if (stmt->Handle()) {
      try {
        // The same bytes now serve as parameter data. A refusal is caught here so that a query is
        // still stepped below.
        testhost::fdoca::BindSqldta(in, stmt->Handle(), db.CodePage());
      } catch (const testhost::CSqlError&) {
      } catch (const testhost::ddm::CSyntaxError&) {
      }
      if (stmt->Kind() == testhost::StatementKind::Query) {
        std::vector<std::uint8_t> row;
        // At most three rows are encoded, one after another into the same buffer; a value that
        // does not fit throws to the outer catch.
        for (int i = 0; i < 3 && stmt->Step(); ++i) testhost::fdoca::AppendRow(stmt->Handle(), stmt->Columns(), db.CodePage(), row);
      }
    }
  } catch (const testhost::CSqlError&) {
  }
  return 0;
}
