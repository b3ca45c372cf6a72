// Statements and cursors: the work of the statement entry points, run inside their frame
// (drda/EntryFrame.h). Each reports the stage it reaches to the frame and leaves the step at 0
// on success; failures leave as exceptions. This layer sends every request of its exchanges
// (CNTQRY and CLSQRY among them); the requester only reads the replies.
#pragma once

#include <cstdint>

#include "common/DrdaRecords.h"
#include "drda/DrdaConnection.h"
#include "drda/EntryFrame.h"

namespace drda {

void PrepareStatement(CEntryFrame& frame, CDrdaConnection& c, const char* sql, std::int16_t* section,
                      std::int16_t* columnCount, bool clearSection);
void OpenQuery(CEntryFrame& frame, CDrdaConnection& c, std::uint16_t section, ParameterEntry* parameters,
               std::int32_t count, bool withParameters);
void ExecuteStatement(CEntryFrame& frame, CDrdaConnection& c, std::uint16_t section, bool autocommit,
                      std::int32_t* rowCount, ParameterEntry* parameters, std::int32_t count, bool withParameters);
void ExecuteImmediate(CEntryFrame& frame, CDrdaConnection& c, const char* sql, bool autocommit, std::int32_t* rowCount);
// DRDA_ExecDirect's whole call, its frame included: the connect's GRANT runs it too.
std::uint16_t ExecuteImmediateCall(std::int32_t handle, const char* sql, bool autocommit, std::int32_t* rowCount);
void FetchRow(CEntryFrame& frame, CDrdaConnection& c, std::uint16_t section, char** row, std::uint16_t** columnEnds);
// Column 1 to n of a section's cursor; another number is step 4130 and nothing is written.
void DescribeColumn(CEntryFrame& frame, CDrdaCursor& cursor, std::uint32_t column, ColumnDescription* description);
void CloseQuery(CEntryFrame& frame, CDrdaConnection& c, std::uint16_t section, bool release);
void CommitWork(CEntryFrame& frame, CDrdaConnection& c);
void RollbackWork(CEntryFrame& frame, CDrdaConnection& c);

}  // namespace drda
