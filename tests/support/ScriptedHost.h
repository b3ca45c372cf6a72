// A scripted DRDA host for the in-process transport: it takes the conversations the stand-in
// libraries open to a system configured as "inprocess", splits each request chain into its
// DSSes, keeps them for the test, and answers with what the script returns.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/AppcWire.h"
#include "common/DrdaLibrary.h"
#include "outside/appc/InProcessHost.h"
#include "platform/Library.h"
#include "tests/support/DdmBytes.h"

namespace drdatest {

struct CRequest {
  std::vector<Bytes> dss;
  // The code point of the command or object each DSS carries.
  std::vector<std::uint16_t> codePoints;
  bool Has(std::uint16_t codePoint) const;
  Bytes Stream() const;
  // The body of the first DSS carrying the code point (empty when none).
  Bytes Find(std::uint16_t codePoint) const;
};

struct CReply {
  std::vector<Bytes> dss;
  bool programError = false;  // SEND_ERROR before the reply
  bool hang = false;          // no TURN: the reply never completes
  bool dropLink = false;      // the host ends the conversation instead of answering
  std::optional<appcwire::InjectRequest> inject;
};

// A reply chain: the objects each in its own DSS, correlators as given.
CReply Chain(std::initializer_list<std::pair<std::uint16_t, Bytes>> objects);
CReply Chain(const std::vector<std::pair<std::uint16_t, Bytes>>& objects);

using Script = std::function<CReply(const CRequest&)>;

class CScriptedHost : public appcstandin::IInProcessHost {
 public:
  std::unique_ptr<appcstandin::IInProcessPartner> Accept() override;

  Script script;
  std::deque<appcwire::AppcCodes> allocateReplies;  // answers to the next allocations; then OK
  bool deferAllocateFailure = false;
  std::vector<appcwire::AllocateRequest> allocations;  // passwords masked
  std::vector<CRequest> requests;
  int deallocations = 0;
  // Conversations can outlive the host (a stand-in ends them at exit): they check it is there.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
};

// The standard answers of a host with one query result: connect, probe, bind, prepare, open and
// continue with the rows cut into blocks, close, execute, commit, rollback.
struct CHostModel {
  std::string prdid = "QSQ03010";
  std::optional<std::int32_t> probeSqlcode;  // none: the probe prepares
  std::int32_t bindSqlcode = 0;
  std::int32_t execImmediateSqlcode = 0;
  std::int32_t prepareSqlcode = 0;
  std::int32_t executeSqlcode = 0;
  std::int32_t rowCount = 3;
  std::vector<CColumnSpec> columns;
  Bytes rows;                     // every row, one after the other
  std::size_t blockBytes = 4096;  // row bytes per query block
  bool rowSqlca = true;
  bool emptyFirstBlock = false;   // the OPNQRY reply carries no rows
  bool endWithRowSqlca = false;   // end the rows with a +100 row instead of ENDQRYRM
  std::vector<std::string> statements;  // texts of PRPSQLSTT and EXCSQLIMM

  CReply Answer(const CRequest& request);

 private:
  std::size_t sent_ = 0;
  CReply NextBlock(std::vector<std::pair<std::uint16_t, Bytes>> objects);
};

// The DRDA library bound by name, as the driver binds it.
struct CDrdaBinding {
  platform::CLibrary library;
  drdalib::EbcdicToAnsiProc EbcdicToAnsi = nullptr;
  drdalib::ConnectProc Connect = nullptr;
  drdalib::DisconnectProc Disconnect = nullptr;
  drdalib::PrepareSelectProc PrepareSelect = nullptr;
  drdalib::PrepareExecuteProc PrepareExecute = nullptr;
  drdalib::SelectProc Select = nullptr;
  drdalib::SelectWithParamsProc SelectWithParams = nullptr;
  drdalib::ExecuteProc Execute = nullptr;
  drdalib::ExecuteWithParamsProc ExecuteWithParams = nullptr;
  drdalib::ExecDirectProc ExecDirect = nullptr;
  drdalib::DescribeColumnProc DescribeColumn = nullptr;
  drdalib::FetchProc Fetch = nullptr;
  drdalib::CommitProc Commit = nullptr;
  drdalib::RollbackProc Rollback = nullptr;
  drdalib::CloseProc Close = nullptr;
  drdalib::ErrorMsgProc ErrorMsg = nullptr;
  drdalib::OSVersionProc OSVersion = nullptr;

  static CDrdaBinding& Get();
  std::string LastError() const;
};

// Installs the host in every stand-in that carries conversations (kinds 1 to 4) and writes
// APPC.INI with the system "S1" in process, CCSID 037 tables and the given extra [Options].
void InstallHost(CScriptedHost* host, const std::vector<std::pair<std::string, std::string>>& options = {});

// The directory of the built libraries.
std::string DistDirectory();

// Parses the code point of a request DSS's first object.
std::uint16_t CodePointOf(const Bytes& dss);
// The text of an SQLSTT object's body as ASCII (for the CCSID 037 table of the tests).
std::string SqlsttText(const Bytes& sqlsttDss);

}  // namespace drdatest
