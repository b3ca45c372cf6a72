// The DRDA and APPC traces, both switched on in VQ400.INI, of the library loaded by name
// against the test host over the TCP transport of the APPC stand-ins.
#include <gtest/gtest.h>

#include <string>

#include "drda/tests/support/TraceText.h"
#include "tests/support/DrdaHostFixture.h"
#include "tests/support/Ebcdic037.h"

namespace drdahost {
namespace {

[[maybe_unused]] const auto* const g_traceOn = ::testing::AddGlobalTestEnvironment(new drdatest::CTraceOnEnvironment);

class TraceHostTest : public CDrdaHostTest {};

TEST_F(TraceHostTest, AQueryOfTheSampleCustomersIsTracedWithoutThePassword) {
  drdatest::CTraceMark mark;
  std::int32_t h = ConnectOrFail();
  ASSERT_NE(h, -1);
  Result r = Query(h, "SELECT CUSNUM, LSTNAM, CITY FROM QIWS.QCUSTCDT WHERE CUSNUM = 104420");
  ASSERT_EQ(r.rows.size(), 1u);
  ASSERT_EQ(Drda().Disconnect(h), 0);
  handles_.clear();
  const std::string trace = mark.Since();

  // The allocation names the host and succeeds; the deallocation ends the conversation.
  EXPECT_NE(trace.find("    lpLocationName: TESTHOST\r\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("    lpUserId:       TESTUSER\r\n    lpPassword:     **********\r\n"), std::string::npos);
  EXPECT_NE(trace.find("    dwConversation: " + std::to_string(h) + "\r\n    return:         EHNAPPC_OK "),
            std::string::npos);
  EXPECT_NE(trace.find("DEALLOCATE          EHNAPPC\r\n"), std::string::npos);
  // The statement as sent, the host's description of its columns, and the row's values as the
  // host encoded them: a zoned number and two texts in CCSID 037.
  EXPECT_NE(
      trace.find("\r\n                    SELECT CUSNUM, LSTNAM, CITY FROM QIWS.QCUSTCDT WHERE CUSNUM = 104420\r\n"),
      std::string::npos);
  EXPECT_NE(trace.find("   SQLDARD          Numero Colonne: 3\r\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Type: 488 CCsid:"), std::string::npos);
  EXPECT_NE(trace.find("       Name:       CUSNUM"), std::string::npos);
  EXPECT_NE(trace.find("       Name:       LSTNAM"), std::string::npos);
  EXPECT_NE(trace.find("Column Number: 1 - Size: 6\r\n                    <f1><f0><f4><f4><f2><f0>\r\n"
                       "Column Number: 2 - Size: 8\r\n                    " +
                       drdatest::ByteForms("\xC2\x81\x99\x93\x96\xA6\x40\x40") +
                       "\r\n"
                       "Column Number: 3 - Size: 6\r\n                    " +
                       drdatest::ByteForms("\xC1\xA4\xA2\xA3\x89\x95") + "\r\n"),
            std::string::npos)
      << trace;
  // The query's end came with the rows.
  EXPECT_NE(trace.find("\r\nENDQRYRM       220B Length:"), std::string::npos);
  drdatest::ExpectNoSecret(trace, User().password, drdatest::E(User().password));
}

}  // namespace
}  // namespace drdahost
