// The DDM requests the library sends, one writer per command or object and one sender per
// exchange. Each sender clears the connection's buffer, writes the DSSes of its exchange with
// their formats and correlators, hands the buffer to the trace and sends it in 512-byte chunks.
// Senders raise exceptions and record nothing: the stage is the caller's to report.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/DrdaRecords.h"
#include "drda/DrdaConnection.h"

namespace drda {

// The package's consistency token, the same at bind and at every use.
inline constexpr std::string_view kPackageConsistencyToken = "VQDRDA01";
// The statements of the package's sections and of the connect probe.
std::string SectionStatement(std::uint16_t section);

namespace ddmreq {

void SendConnectChain(CDrdaConnection& c);
// The package bind: BGNBND, then the statement of each section, then ENDBND (with RDBCMM when
// BindCommits), each sent on its own.
void SendBeginBind(CDrdaConnection& c);
void SendBindStatement(CDrdaConnection& c, std::uint16_t section);
void SendEndBind(CDrdaConnection& c);
bool BindCommits(const CDrdaConnection& c);
void SendPrepare(CDrdaConnection& c, const char* sql, std::uint16_t section);
void SendOpen(CDrdaConnection& c, std::uint16_t section, ParameterEntry* parameters, std::int32_t count,
              bool withParameters);
void SendExecute(CDrdaConnection& c, std::uint16_t section, bool autocommit, ParameterEntry* parameters,
                 std::int32_t count, bool withParameters);
void SendExecuteImmediate(CDrdaConnection& c, const char* sql, std::uint16_t section, bool autocommit);
void SendContinueQuery(CDrdaConnection& c, std::uint16_t section);
void SendCloseQuery(CDrdaConnection& c, std::uint16_t section);
void SendCommit(CDrdaConnection& c);
void SendRollback(CDrdaConnection& c);

}  // namespace ddmreq
}  // namespace drda
