// The work of the entry points, run inside the shared frame of DrdaEntryPoints.cpp: each sets
// the step code before every stage and leaves it at 0 on success; failures leave as exceptions.
#pragma once

#include <cstdint>

#include "common/DrdaRecords.h"
#include "drda/DrdaClientApp.h"
#include "drda/DrdaConnection.h"

namespace drda {

// Connect, package binding and disconnect.
void BuildConnectChain(CDrdaConnection& c, const CConnectArguments& a);
void BindPackage(CDrdaConnection& c);
// True when a name can stand in SQL text as a host object name: 1 to 10 letters, digits, $, #, @, _.
bool IsHostName(const char* name);

// Statements and cursors.
void PrepareStatement(CDrdaConnection& c, const char* sql, std::int16_t* section, std::int16_t* columnCount,
                      bool clearSection);
void OpenQuery(CDrdaConnection& c, std::uint16_t section, ParameterEntry* parameters, std::int32_t count,
               bool withParameters);
void ExecuteStatement(CDrdaConnection& c, std::uint16_t section, bool autocommit, std::int32_t* rowCount,
                      ParameterEntry* parameters, std::int32_t count, bool withParameters);
void ExecuteImmediate(CDrdaConnection& c, const char* sql, bool autocommit, std::int32_t* rowCount);
void FetchRow(CDrdaConnection& c, std::uint16_t section, char** row, std::uint16_t** columnEnds);
void DescribeColumn(CDrdaCursor& cursor, std::uint16_t column, ColumnDescription* description);
void CloseQuery(CDrdaConnection& c, std::uint16_t section, bool release);
void CommitWork(CDrdaConnection& c);
void RollbackWork(CDrdaConnection& c);

}  // namespace drda
