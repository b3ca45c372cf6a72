// One host connection: the APPC conversation with its cursor slots, the names and options of
// the connect, the server's attributes, and the reply status and SQLCA of the latest reply.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drda/AppcBuffer.h"
#include "drda/AppcConversation.h"
#include "drda/Fdoca.h"
#include "drda/Sqlca.h"
#include "drda/TraceHooks.h"

namespace drda {

struct CReplyStatus {
  std::int16_t severity = -1;
  std::string rdbName;  // at most 18 characters
};

// The cursor of one section: it receives the section's replies and walks the rows of its
// query blocks. Row data of a reply is gathered into one contiguous run [nextRow, dataEnd).
class CDrdaCursor : public CAppcBuffer {
 public:
  struct CBlock {
    std::uint32_t start;
    std::uint32_t end;
  };

  std::uint8_t queryOpen = 0;
  std::vector<CDrdaColumn> columns;
  CQueryFormat format;  // what the query's descriptors said about its rows
  std::uint32_t nextRow = 0;
  std::uint32_t dataEnd = 0;
  bool haveData = false;       // a QRYDTA has arrived for the current query
  bool atEnd = false;          // the rows ended with an end-of-data row
  bool endedWithError = false;  // the host ended the query with an error
  std::vector<std::uint16_t> columnEnds;
  std::vector<CBlock> blocks;  // the QRYDTA objects of the reply being parsed

  // Forgets the previous query's rows and positions (at every open).
  void ResetQuery();
  // Moves the rows of the latest reply's QRYDTA objects together to start at `target` and
  // makes them the current run; false when the reply brought none.
  bool TakeBlocks(std::uint32_t target);
  // Takes what a QRYDSC object says: the row layout and the columns' FD:OCA types.
  void TakeDescriptor(CDdmReader descriptor);
  // Walks the row that starts at `position` in the current run, filling the column ends (and
  // tracing the row when it is whole).
  RowScan ScanRow(std::uint32_t position, std::uint32_t& next) {
    RowScan scan = drda::ScanRow(columns, Data(), position, dataEnd, columnEnds, next);
    if (scan == RowScan::Complete) {
      if (CDrdaTrace* trace = DrdaTrace()) trace->TraceRow(columns, columnEnds, Received().subspan(position));
    }
    return scan;
  }
};

struct CServerAttributes {
  std::string srvclsnm, extnam, srvnam;
  std::uint16_t agentLevel = 0, cmnappcLevel = 0, sqlamLevel = 0, rdbLevel = 0, syncptLevel = 0, ccsidmgrLevel = 0;
  std::string typdefnam;
  std::uint16_t ccsidsbc = 0;
  std::uint16_t lastSeverity = 0;
  std::string prdid, usrid, rdbinttkn;
  std::uint16_t rdbacccl = 0;
  std::string rdbnam;
  std::uint8_t updateAllowed = 0;
  std::uint16_t sttstrdel = 0, sttdecdel = 0, pkgdftcst = 0;
  std::string crrtkn;
  std::uint8_t trgdftrt = 0;
};

// What the parse of one reply found beyond the objects it stored.
struct CReplyFindings {
  bool recognised = false;             // at least one reply object answered the request
  std::uint16_t errorMessage = 0;      // code point of a reply message with severity 8 or more
  std::uint16_t errorSeverity = 0;
  bool negativeSqlcode = false;
  bool gotQueryData = false;
  void Reset() { *this = CReplyFindings(); }
};

class CDrdaConnection : public CAppcConversation {
 public:
  // The package declares sections 1 to 10; no more cursors are handed out.
  static constexpr std::uint16_t kMaxSections = 10;

  explicit CDrdaConnection(std::uint16_t providerKind);
  ~CDrdaConnection() override;

  AppcWindow GetOwnerWindow() override;

  // The first free section (lowest number), 0 when all are in use.
  std::uint16_t AllocateCursor();
  void ReleaseCursor(std::uint16_t section);
  // The cursor of a section in use, or null.
  CDrdaCursor* Cursor(std::uint32_t section);
  std::size_t SlotCount() const { return slots_.size(); }

  std::uint16_t columnCount = 0;
  std::string rdbName, collection, package, typdefnam;
  std::uint16_t isolation = 0;
  std::uint32_t allowUpdate = 0;
  std::uint16_t decimalDelimiter = 0, stringDelimiter = 0, dateFormat = 0, timeFormat = 0;
  std::uint16_t useCount = 0;
  CServerAttributes server;
  std::unique_ptr<CReplyStatus> replyStatus;
  std::unique_ptr<CSqlca> sqlca;
  // The last SQLCA that arrived during the current call, when one has (the entry point's frame
  // reads it through LastSqlca and takes it into the error state when the call ends).
  CSqlca lastSqlca;
  bool lastSqlcaArrived = false;
  CReplyFindings findings;

 private:
  std::vector<std::unique_ptr<CDrdaCursor>> slots_;  // null: free
};

}  // namespace drda
