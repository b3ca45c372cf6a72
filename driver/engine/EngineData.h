// The engine's data kept beside each environment, connection and statement, made and destroyed
// through the engine's six data operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/base/AccessPath.h"
#include "driver/engine/HandleViews.h"
#include "driver/engine/values/DrdaColumn.h"
#include "driver/engine/values/ParameterMarshalling.h"
#include "platform/CodePage.h"

class CEnvironmentData {
 public:
  explicit CEnvironmentData(CEnvironmentView& environment) : environment_(&environment) {}
  CEnvironmentView& Environment() const { return *environment_; }

 private:
  CEnvironmentView* environment_;
};

// One per connected connection; the data source's keys as read when it connected.
class CConnectionData {
 public:
  explicit CConnectionData(CConnectionView& connection) : connection_(&connection) {}
  ~CConnectionData() { Reset(); }
  CConnectionData(const CConnectionData&) = delete;
  CConnectionData& operator=(const CConnectionData&) = delete;

  CConnectionView& Connection() const { return *connection_; }

  // Every field to the value it has while no data source is attached.
  void Reset();

  std::int16_t appcBufferLength = 0;
  AccessPath configuredAccessPath = AccessPath::Automatic;
  // Package and isolation word ("transaction word"): chooses the package of the DRDA connect;
  // 0 or less means the connection has no transactions.
  std::int16_t packageWord = 0;
  std::int32_t requestBufferLength = 0;
  std::int32_t readOnly = 1;
  std::int32_t sdk = 0;               // start the settings program at connect when not 0
  std::int32_t drdaLinkHandle = 0;    // written by DRDA_Connect
  std::int32_t hostCodePage = 65535;  // the host CCSID
  std::string rdbName;
  std::uint16_t routerKind = 1;
  std::string luAlias;  // upper-case
  // The DRDA library's translation of host text to ANSI, byte by byte: read once from the
  // library (its translation is a table) so that column values are translated without a call
  // per value; empty until then.
  platform::ByteTable drdaTextTable{};
  hostvalues::TextTranslator drdaToAnsi;
  // The data source whose keys these are.
  std::string dataSourceName;

 private:
  CConnectionView* connection_;
};

// One row of a catalog listing kept in memory (libraries, owners, tables, table types); what
// the two strings hold depends on the listing that added the row.
struct CQualifierOwnerRow {
  std::string first;
  std::string second;
};

// One per statement, for the statement's life.
class CStatementData {
 public:
  CStatementData(CConnectionView& connection, CStatementView& statement)
      : connection_(&connection), statement_(&statement) {}
  CStatementData(const CStatementData&) = delete;
  CStatementData& operator=(const CStatementData&) = delete;

  CConnectionView& Connection() const { return *connection_; }
  CStatementView& Statement() const { return *statement_; }

  // The effective path: the configured one, or the automatic choice when that is Automatic;
  // false (nothing written) for a configured value that names no path.
  bool GetAccessPath(AccessPath& path, std::int32_t& bufferLength) const;

  std::int32_t noMoreRows = 0;    // the result is known to be empty
  std::uint16_t drdaSection = 0;  // the statement's DRDA section; 0 when none is open
  std::int32_t preparedAtPrepare = 0;
  // The DRDA path: one description per result column (described at every prepare and open),
  // whether a cursor was opened on the section and not closed since, the current row as
  // DRDA_Fetch handed it (valid until the next call on the section; null before the first
  // row), and the parameter values of the last open, rebuilt for every open because the
  // library translates their texts in place.
  hostvalues::ColumnDescriptions columnDescriptions;
  bool drdaCursorOpen = false;
  const std::uint8_t* drdaRow = nullptr;
  const std::uint16_t* drdaColumnEnds = nullptr;
  hostvalues::ParameterBlock parameterBlock;
  // SQLGetData in pieces: per column of the current row, where the last read of it ended and
  // the C type it was read as (another C type reads the value from its start). Reset at every
  // fetch.
  struct ColumnReadPosition {
    std::size_t offset = 0;
    SQLSMALLINT cType = 0;
  };
  std::vector<ColumnReadPosition> readPositions;
  // Forgets where the reads of the current row ended.
  void ResetReadPositions() { readPositions.assign(readPositions.size(), ColumnReadPosition{}); }
  std::int32_t transferRequest = -1;  // the open transfer request; -1 when none
  std::int32_t transferDescribedAtPrepare = 0;
  AccessPath configuredAccessPath = AccessPath::Automatic;
  AccessPath automaticChoice = AccessPath::Transfer;
  std::int32_t requestBufferLength = 0;
  std::string catalogQualifier;
  std::string catalogOwner;
  std::string catalogName;
  std::int16_t extensionKind = 0;
  // The rows of an SQLTables listing, sorted by their first string; null until one is made.
  std::unique_ptr<std::vector<CQualifierOwnerRow>> resultList;

 private:
  CConnectionView* connection_;
  CStatementView* statement_;
};

// The APPC buffer length that the VQ400.INI text gives: empty 0 → 32767; the value's low
// 16 bits as a signed number; non-zero values below 512 become 512, 0 becomes 32767.
std::int16_t AppcBufferLengthFromText(std::string_view text);

// The host CCSID for a CodePage key value: the value itself when not 0, else by the OEM code
// page (437 → 37, 861 → 871, any other → 280).
std::int32_t HostCodePageFor(int codePageKey, unsigned oemCodePage);
