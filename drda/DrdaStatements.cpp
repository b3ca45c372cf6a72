#include <algorithm>
#include <cstring>

#include "drda/DdmRequests.h"
#include "drda/DrdaExceptions.h"
#include "drda/DrdaOperations.h"
#include "drda/DrdaRequester.h"
#include "drda/Fdoca.h"

namespace drda {
namespace {

CErrorState& Errors() { return Requester().Errors(); }

void Drop(CDrdaConnection& c) {
  Requester().DropReplyStatus(c);
  Requester().DropSqlca(c);
}

bool SqlSuccess() {
  const CSqlca& s = Errors().Values().lastSqlca;
  return !s.Present() || s.sqlcode >= 0;
}

std::int32_t RowCountOfReply() {
  const CSqlca& s = Errors().Values().lastSqlca;
  return s.Present() ? s.errd[2] : -1;
}

// Releases the section taken for a statement when it is not kept.
class CSectionGuard {
 public:
  CSectionGuard(CDrdaConnection& c, std::uint16_t section) : c_(c), section_(section) {}
  ~CSectionGuard() {
    if (!keep_) c_.ReleaseCursor(section_);
  }
  void Keep() { keep_ = true; }

 private:
  CDrdaConnection& c_;
  std::uint16_t section_;
  bool keep_ = false;
};

// The query ended with an error after its last row: report it instead of the end of the data.
[[noreturn]] void RaiseQueryError() { throw CDRDAException(drdaerr::kQueryEndedWithError); }

// CNTQRY for the section; the row that starts at `carryFrom` (when given) is moved to the start
// of the buffer and the new rows are received right behind it.
void ContinueQuery(CDrdaConnection& c, std::uint16_t section, CDrdaCursor& cursor, bool carry,
                   std::uint32_t carryFrom) {
  std::uint32_t part = carry ? cursor.dataEnd - carryFrom : 0;
  if (carry && part > 0) std::memmove(cursor.Data(), cursor.Data() + carryFrom, part);
  ddmreq::SendContinueQuery(c, section);
  Drop(c);
  bool rows = Requester().ReceiveFetchReply(c, section, part);
  if (!rows) {
    // A row cut by the end of the query cannot be handed out.
    if (carry) throw CDRDAException(drdaerr::kReplyMalformed);
    cursor.nextRow = cursor.dataEnd;
  }
}

}  // namespace

void PrepareStatement(CDrdaConnection& c, const char* sql, std::int16_t* sectionOut, std::int16_t* columnCount,
                      bool clearSection) {
  if (sectionOut && clearSection) *sectionOut = 0;
  Errors().SetStep(step::kPrepareSend);
  Errors().SetDrdaCode(drdaerr::kPrepareCommand);
  std::uint16_t section = 0;
  if (sectionOut) {
    section = c.AllocateCursor();
    if (section == 0) throw CDRDAException(drdaerr::kTooManySections);
    *sectionOut = static_cast<std::int16_t>(section);
  }
  c.lastPreparedSection = section;
  try {
    Errors().SetDrdaCode(drdaerr::kPrepareStatement);
    Errors().SetDrdaCode(drdaerr::kPrepareSending);
    ddmreq::SendPrepare(c, sql, section);
    Drop(c);
    c.columnCount = 0;
    Errors().SetStep(step::kPrepareReceive);
    Requester().ReceivePrepareReply(c);
  } catch (...) {
    if (section) {
      c.ReleaseCursor(section);
      if (sectionOut) *sectionOut = 0;
    }
    throw;
  }
  if (!SqlSuccess()) {
    if (section) {
      c.ReleaseCursor(section);
      if (sectionOut) *sectionOut = 0;
    }
    return;
  }
  Errors().SetStep(step::kOk);
  if (columnCount) *columnCount = static_cast<std::int16_t>(c.columnCount);
}

void OpenQuery(CDrdaConnection& c, std::uint16_t section, ParameterEntry* parameters, std::int32_t count,
               bool withParameters) {
  Errors().SetStep(withParameters ? step::kSelectParamsSend : step::kSelectSend);
  if (CDrdaCursor* cursor = c.Cursor(section)) cursor->ResetQuery();
  ddmreq::SendOpen(c, section, parameters, count, withParameters);
  Drop(c);
  Errors().SetStep(withParameters ? step::kSelectParamsReceive : step::kSelectReceive);
  Requester().ReceiveQueryReply(c, section);
  if (SqlSuccess()) Errors().SetStep(step::kOk);
}

void ExecuteStatement(CDrdaConnection& c, std::uint16_t section, bool autocommit, std::int32_t* rowCount,
                      ParameterEntry* parameters, std::int32_t count, bool withParameters) {
  if (rowCount) *rowCount = 0;
  Errors().SetStep(withParameters ? step::kExecuteParamsSend : step::kExecuteSend);
  ddmreq::SendExecute(c, section, autocommit, parameters, count, withParameters);
  Drop(c);
  Errors().SetStep(withParameters ? step::kExecuteParamsReceive : step::kExecuteReceive);
  Requester().ReceiveQueryReply(c, section);
  if (SqlSuccess()) {
    Errors().SetStep(step::kOk);
    if (rowCount) *rowCount = RowCountOfReply();
  }
}

void ExecuteImmediate(CDrdaConnection& c, const char* sql, bool autocommit, std::int32_t* rowCount) {
  if (rowCount) *rowCount = 0;
  Errors().SetStep(step::kExecDirectSend);
  std::uint16_t section = c.AllocateCursor();
  if (section == 0) throw CDRDAException(drdaerr::kTooManySections);
  CSectionGuard guard(c, section);
  c.lastPreparedSection = section;
  ddmreq::SendExecuteImmediate(c, sql, section, autocommit);
  Drop(c);
  Errors().SetStep(step::kExecDirectReceive);
  Requester().ReceiveExecImmediateReply(c, section);
  if (SqlSuccess()) {
    Errors().SetStep(step::kOk);
    if (rowCount) *rowCount = RowCountOfReply();
  }
}

void FetchRow(CDrdaConnection& c, std::uint16_t section, char** row, std::uint16_t** columnEnds) {
  Errors().SetStep(step::kFetch);
  CDrdaCursor* cursor = c.Cursor(section);
  if (!cursor) throw CDRDAException(drdaerr::kBadSection);
  for (;;) {
    if (cursor->atEnd) throw CDRDAException(drdaerr::kEndOfData);
    if (!cursor->haveData || cursor->nextRow >= cursor->dataEnd) {
      if (cursor->endedWithError) RaiseQueryError();
      if (cursor->haveData && cursor->queryOpen) {
        ContinueQuery(c, section, *cursor, false, 0);
        continue;
      }
      throw CDRDAException(drdaerr::kEndOfData);
    }
    const std::uint32_t rowStart = cursor->nextRow;
    std::uint32_t position = rowStart;
    bool incomplete = false;
    if (cursor->rowSqlca) {
      const std::uint8_t* d = cursor->Data();
      if (d[position] != 0xFF) {
        CDdmReader reader(std::span<const std::uint8_t>(d + position, cursor->dataEnd - position));
        CReplyContext ctx{c, cursor, *cursor, false};
        try {
          Requester().ParseSqlca(ctx, reader);
          position += static_cast<std::uint32_t>(reader.Position());
        } catch (const CDRDAException&) {
          incomplete = true;  // the SQLCA goes on in the next block
        }
        if (!incomplete) {
          const CSqlca& s = *c.sqlca;
          if (s.sqlcode < 0) throw CDRDAException(drdaerr::kRowSqlcaError);
          if (s.sqlcode == 100) {
            cursor->atEnd = true;  // the end-of-data row
            throw CDRDAException(drdaerr::kEndOfData);
          }
        }
      } else {
        ++position;
      }
      if (!incomplete) {
        if (position >= cursor->dataEnd) {
          incomplete = true;
        } else if (d[position++] == 0xFF) {
          cursor->atEnd = true;  // a row without data ends the rows
          throw CDRDAException(drdaerr::kEndOfData);
        }
      }
    }
    std::uint32_t next = 0;
    if (!incomplete && ScanQueryRow(*cursor, position, next) == RowScan::Complete) {
      cursor->nextRow = next;
      if (row) *row = reinterpret_cast<char*>(cursor->Data() + position);
      if (columnEnds) *columnEnds = cursor->columnEnds.data();
      Errors().SetStep(step::kOk);
      return;
    }
    // The row continues in the next query block.
    if (!cursor->queryOpen || cursor->endedWithError) {
      if (cursor->endedWithError) RaiseQueryError();
      throw CDRDAException(drdaerr::kReplyMalformed);
    }
    ContinueQuery(c, section, *cursor, true, rowStart);
  }
}

void DescribeColumn(CDrdaCursor& cursor, std::uint16_t column, ColumnDescription* d) {
  if (!d) return;
  const CDrdaColumn& c = cursor.columns[column - 1];
  std::memset(d, 0, sizeof(*d));
  d->precision = c.precision;
  d->scale = c.scale;
  d->length = c.length;
  d->sqlType = c.sqlType;
  d->ccsid = c.ccsid;
  d->nullable = c.nullable;
  d->varying = c.varying;
  std::memcpy(d->name, c.name.data(), std::min(c.name.size(), sizeof(d->name) - 1));
  std::memcpy(d->label, c.label.data(), std::min(c.label.size(), sizeof(d->label) - 1));
}

void CloseQuery(CDrdaConnection& c, std::uint16_t section, bool release) {
  // A section that is to be released is released whatever the host answers to the close.
  struct CRelease {
    CDrdaConnection& c;
    std::uint16_t section;
    bool release;
    ~CRelease() {
      if (release) c.ReleaseCursor(section);
    }
  } releaseGuard{c, section, release};
  CDrdaCursor* cursor = c.Cursor(section);
  if (cursor && cursor->queryOpen) {
    ddmreq::SendCloseQuery(c, section);
    Drop(c);
    Errors().SetStep(step::kCloseReceive);
    Requester().ReceiveCloseReply(c, section);
    cursor->queryOpen = 0;
  }
  Errors().SetStep(step::kOk);
}

void CommitWork(CDrdaConnection& c) {
  Errors().SetStep(step::kCommitSend);
  ddmreq::SendCommit(c);
  Drop(c);
  Errors().SetStep(step::kCommitReceive);
  Requester().ReceiveCommitReply(c);
  if (SqlSuccess()) Errors().SetStep(step::kOk);
}

void RollbackWork(CDrdaConnection& c) {
  Errors().SetStep(step::kRollbackSend);
  ddmreq::SendRollback(c);
  Drop(c);
  Errors().SetStep(step::kRollbackReceive);
  Requester().ReceiveRollbackReply(c);
  if (SqlSuccess()) Errors().SetStep(step::kOk);
}

}  // namespace drda
