/*
 * Carries out SQL work on one connection: preparing, opening, executing, fetching, describing,
 * closing, committing and rolling back. An exchange writes its request through ddmreq, drops what
 * the previous reply left behind and then has the Requester read the new reply, so the SQLCA
 * tested at the end belongs to this exchange. A section number ties the calls together: it selects
 * the CDrdaCursor whose buffer, row position and query flags are filled by an open or execute,
 * consumed by fetches and ended by a close. Fetching is served from that buffer and goes back to
 * the host only when the buffered block runs out or cuts a row.
 */
#include "drda/DrdaStatements.h"

#include <algorithm>
#include <cstring>

#include "drda/DdmRequests.h"
#include "drda/DrdaExceptions.h"
#include "drda/DrdaRequester.h"

namespace drda {
namespace {

// Called between send and receive. If the send throws, this is not reached and the earlier status
// and SQLCA still stand; if it were left out, the success test after the reply could read the
// SQLCA of the statement before.
void Drop(CDrdaConnection& c) {
  Requester().DropReplyStatus(c);
  Requester().DropSqlca(c);
}

// The count is the third errd element; -1 tells the caller that the reply carried no SQLCA, which
// differs from a statement that touched 0 rows.
std::int32_t RowCountOfReply(const CSqlca& last) { return last.Present() ? last.errd[2] : -1; }

// Releases the section taken for a statement when it is not kept.
class CSectionGuard {
 public:
  CSectionGuard(CDrdaConnection& c, std::uint16_t section) : c_(c), section_(section) {}
  ~CSectionGuard() {
    // Runs on normal return and on an exception alike, so a failed send or receive does not leave
    // the section taken.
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

// CNTQRY for the section, and its reply received behind `keep` bytes at the start of the
// cursor's buffer; true when the reply brought rows.
bool ContinueQuery(CEntryFrame& frame, CDrdaConnection& c, std::uint16_t section, std::uint32_t keep,
                   bool dropReplyStatus) {
  ddmreq::SendContinueQuery(c, section);
  if (dropReplyStatus) Requester().DropReplyStatus(c);
  // The SQLCA goes in both cases, but the reply status only on request: the continuation made
  // right after an open keeps the status which the open reply has just left.
  Requester().DropSqlca(c);
  bool rows = Requester().ReceiveFetchReply(c, section, keep);
  frame.SetProgress(0);
  return rows;
}

// The reply of an open or execute; a query that is open without rows yet is continued at once,
// so that the first rows are there when the call returns.
void ReceiveOpenReply(CEntryFrame& frame, CDrdaConnection& c, std::uint16_t section) {
  Requester().ReceiveQueryReply(c, section);
  frame.SetProgress(0);
  CDrdaCursor* cursor = c.Cursor(section);
  // The result is not needed here: if no rows came, the first FetchRow finds that out from the
  // cursor's own flags.
  if (cursor && cursor->queryOpen && !cursor->haveData) ContinueQuery(frame, c, section, 0, false);
}

// The next block of the query: the row that starts at `carryFrom` (when given) is moved to the
// start of the buffer and the new rows are received right behind it.
void NextBlock(CEntryFrame& frame, CDrdaConnection& c, std::uint16_t section, CDrdaCursor& cursor, bool carry,
               std::uint32_t carryFrom) {
  // With dataEnd at 1000 and the cut row starting at 940, part is 60: those bytes move to offset 0
  // and the new data is received from offset 60. Without carry nothing is kept and the block is
  // received at offset 0.
  std::uint32_t part = carry ? cursor.dataEnd - carryFrom : 0;
  // Source and target overlap when the cut row is longer than the space before it, so memmove is
  // required rather than memcpy.
  if (carry && part > 0) std::memmove(cursor.Data(), cursor.Data() + carryFrom, part);
  if (!ContinueQuery(frame, c, section, part, true)) {
    // A row cut by the end of the query cannot be handed out.
    if (carry) throw CDRDAException(drdaerr::kReplyMalformed);
    // Marks the buffer as used up, so the loop in FetchRow decides from queryOpen and
    // endedWithError what comes next instead of reading old rows again.
    cursor.nextRow = cursor.dataEnd;
  }
}

}  // namespace

// Takes a new section when the caller passes sectionOut; with a null pointer the prepare runs with
// section 0 and there is nothing to release. A statement refused by the host returns normally with
// the step still at kPrepareReceive, while other failures leave as exceptions. In both cases the
// section is given back.
void PrepareStatement(CEntryFrame& frame, CDrdaConnection& c, const char* sql, std::int16_t* sectionOut,
                      std::int16_t* columnCount, bool clearSection) {
  if (sectionOut && clearSection) *sectionOut = 0;
  frame.SetStep(step::kPrepareSend);
  frame.SetProgress(drdaerr::kPrepareCommand);
  std::uint16_t section = 0;
  if (sectionOut) {
    section = c.AllocateCursor();
    if (section == 0) throw CDRDAException(drdaerr::kTooManySections);
    *sectionOut = static_cast<std::int16_t>(section);
  }
  // Also clears the caller's number, so that it cannot go on using a section that may since have
  // been given to another statement.
  auto giveBack = [&] {
    if (section) {
      c.ReleaseCursor(section);
      if (sectionOut) *sectionOut = 0;
    }
  };
  try {
    frame.SetProgress(drdaerr::kPrepareStatement);
    frame.SetProgress(drdaerr::kPrepareSending);
    ddmreq::SendPrepare(c, sql, section);
    Drop(c);
    // Reset before the reply is read: a reply that sets no column count then gives 0 and not the
    // count of the previous statement.
    c.columnCount = 0;
    frame.SetStep(step::kPrepareReceive);
    frame.SetProgress(drdaerr::kPrepareReceiving);
    Requester().ReceivePrepareReply(c, section);
    frame.SetProgress(0);
  } catch (...) {
    giveBack();
    throw;
  }
  // The SQLCA can only be judged once the reply is in; columnCount is left unwritten on this path.
  if (!frame.LastSqlca().Succeeded()) {
    giveBack();
    return;
  }
  frame.SetStep(step::kOk);
  if (columnCount) *columnCount = static_cast<std::int16_t>(c.columnCount);
}

void OpenQuery(CEntryFrame& frame, CDrdaConnection& c, std::uint16_t section, ParameterEntry* parameters,
               std::int32_t count, bool withParameters) {
  frame.SetStep(withParameters ? step::kSelectParamsSend : step::kSelectSend);
  // The state of an earlier query on the same section must go before the new reply arrives, or its
  // atEnd or leftover rows would be taken for those of the new query.
  if (CDrdaCursor* cursor = c.Cursor(section)) cursor->ResetQuery();
  ddmreq::SendOpen(c, section, parameters, count, withParameters);
  Drop(c);
  frame.SetStep(withParameters ? step::kSelectParamsReceive : step::kSelectReceive);
  ReceiveOpenReply(frame, c, section);
  if (frame.LastSqlca().Succeeded()) frame.SetStep(step::kOk);
}

// The row count is 0 from the start and stays 0 if the host reports an error; after success it
// comes from the SQLCA, or is -1 without one. The reply is read like that of an open because an
// executed statement may leave a query open on its section.
void ExecuteStatement(CEntryFrame& frame, CDrdaConnection& c, std::uint16_t section, bool autocommit,
                      std::int32_t* rowCount, ParameterEntry* parameters, std::int32_t count, bool withParameters) {
  if (rowCount) *rowCount = 0;
  frame.SetStep(withParameters ? step::kExecuteParamsSend : step::kExecuteSend);
  ddmreq::SendExecute(c, section, autocommit, parameters, count, withParameters);
  Drop(c);
  frame.SetStep(withParameters ? step::kExecuteParamsReceive : step::kExecuteReceive);
  ReceiveOpenReply(frame, c, section);
  if (frame.LastSqlca().Succeeded()) {
    frame.SetStep(step::kOk);
    if (rowCount) *rowCount = RowCountOfReply(frame.LastSqlca());
  }
}

void ExecuteImmediate(CEntryFrame& frame, CDrdaConnection& c, const char* sql, bool autocommit,
                      std::int32_t* rowCount) {
  if (rowCount) *rowCount = 0;
  frame.SetStep(step::kExecDirectSend);
  std::uint16_t section = c.AllocateCursor();
  if (section == 0) throw CDRDAException(drdaerr::kTooManySections);
  // Declared only after the check for 0, so it holds a real section. The section is needed for
  // this one exchange and is released on every way out.
  CSectionGuard guard(c, section);
  ddmreq::SendExecuteImmediate(c, sql, section, autocommit);
  Drop(c);
  frame.SetStep(step::kExecDirectReceive);
  Requester().ReceiveExecImmediateReply(c, section);
  frame.SetProgress(0);
  if (frame.LastSqlca().Succeeded()) {
    frame.SetStep(step::kOk);
    if (rowCount) *rowCount = RowCountOfReply(frame.LastSqlca());
  }
}

// Wraps ExecuteImmediate in RunOnConnection, which supplies the frame and the connection for the
// handle and whose return value becomes the result of the call.
std::uint16_t ExecuteImmediateCall(std::int32_t handle, const char* sql, bool autocommit, std::int32_t* rowCount) {
  return RunOnConnection(handle, 0, {}, [&](CEntryFrame& frame, CDrdaConnection& c) {
    ExecuteImmediate(frame, c, sql, autocommit, rowCount);
  });
}

// Loops until one whole row is in the buffer. Each pass starts again from nextRow: it handles the
// row's SQLCA if the format has one, then scans the columns, and on a cut row fetches the next
// block and repeats. The end of the data is reported as an exception, not as a return value.
void FetchRow(CEntryFrame& frame, CDrdaConnection& c, std::uint16_t section, char** row, std::uint16_t** columnEnds) {
  frame.SetStep(step::kFetch);
  CDrdaCursor* cursor = c.Cursor(section);
  if (!cursor) throw CDRDAException(drdaerr::kBadSection);
  for (;;) {
    // Once an end row was seen, later fetches stop here without asking the host again.
    if (cursor->atEnd) throw CDRDAException(drdaerr::kEndOfData);
    if (!cursor->haveData || cursor->nextRow >= cursor->dataEnd) {
      // Checked before the end of the data, and only when the buffer is used up, so the caller
      // first gets the rows that arrived before the error.
      if (cursor->endedWithError) RaiseQueryError();
      if (cursor->haveData && cursor->queryOpen) {
        NextBlock(frame, c, section, *cursor, false, 0);
        continue;
      }
      throw CDRDAException(drdaerr::kEndOfData);
    }
    // The start is kept apart from position because a cut row must be carried over whole, its
    // SQLCA and indicator byte included; the next pass parses it from the beginning.
    const std::uint32_t rowStart = cursor->nextRow;
    std::uint32_t position = rowStart;
    bool incomplete = false;
    if (cursor->format.rowSqlca) {
      const std::uint8_t* d = cursor->Data();
      // A first byte of 0xFF stands for an empty SQLCA and takes one byte; another value means a
      // full SQLCA follows. Reading it is within bounds because nextRow was found below dataEnd
      // above.
      if (d[position] != 0xFF) {
        CDdmReader reader(std::span<const std::uint8_t>(d + position, cursor->dataEnd - position));
        CReplyContext ctx{c, cursor, *cursor};
        try {
          Requester().ParseSqlca(ctx, reader);
          position += static_cast<std::uint32_t>(reader.Position());
        } catch (const CDRDAException&) {
          incomplete = true;  // the SQLCA goes on in the next block
        }
        if (!incomplete) {
          const CSqlca& s = *c.sqlca;
          if (s.sqlcode < 0) throw CDRDAException(drdaerr::kRowSqlcaError);
          // Code 100 is recorded in atEnd so that it holds for later calls; a negative code is
          // raised for this row without setting it.
          if (s.sqlcode == 100) {
            cursor->atEnd = true;  // the end-of-data row
            throw CDRDAException(drdaerr::kEndOfData);
          }
        }
      } else {
        ++position;
      }
      if (!incomplete) {
        // The row's own indicator byte comes after the SQLCA. Example: rowStart 100 with 0xFF at
        // 100 and 0x00 at 101 makes the scan start at 102. If the block ends at 101, the row
        // counts as cut.
        if (position >= cursor->dataEnd) {
          incomplete = true;
        } else if (d[position++] == 0xFF) {
          cursor->atEnd = true;  // a row without data ends the rows
          throw CDRDAException(drdaerr::kEndOfData);
        }
      }
    }
    std::uint32_t next = 0;
    if (!incomplete && cursor->ScanRow(position, next) == RowScan::Complete) {
      // A row that takes no bytes would be handed out for ever.
      if (next == rowStart) throw CDRDAException(drdaerr::kRowWithoutBytes);
      cursor->nextRow = next;
      // Both results point into the cursor's own storage, so they hold only until a later fetch,
      // which may move or overwrite it. The row pointer starts behind the SQLCA and the indicator
      // byte.
      if (row) *row = reinterpret_cast<char*>(cursor->Data() + position);
      if (columnEnds) *columnEnds = cursor->columnEnds.data();
      frame.SetStep(step::kOk);
      return;
    }
    // The row continues in the next query block.
    if (!cursor->queryOpen || cursor->endedWithError) {
      if (cursor->endedWithError) RaiseQueryError();
      throw CDRDAException(drdaerr::kReplyMalformed);
    }
    NextBlock(frame, c, section, *cursor, true, rowStart);
  }
}

void DescribeColumn(CEntryFrame& frame, CDrdaCursor& cursor, std::uint32_t column, ColumnDescription* d) {
  // Only the low 16 bits count: 0x10002 asks for column 2. Numbers start at 1, so 0 is refused
  // along with those above the column count.
  const std::uint32_t n = column & 0xFFFF;
  if (n == 0 || n > cursor.columns.size()) {
    frame.SetStep(step::kInvalidColumn);
    return;
  }
  if (d) {
    const CDrdaColumn& c = cursor.columns[n - 1];
    std::memset(d, 0, sizeof(*d));
    d->precision = c.precision;
    d->scale = c.scale;
    d->length = c.length;
    d->sqlType = c.sqlType;
    d->ccsid = c.ccsid;
    d->nullable = c.nullable;
    d->varying = c.varying;
    // At most the field size less one is copied, so the zero bytes set above always leave a
    // terminator; longer names and labels are cut.
    std::memcpy(d->name, c.name.data(), std::min(c.name.size(), sizeof(d->name) - 1));
    std::memcpy(d->label, c.label.data(), std::min(c.label.size(), sizeof(d->label) - 1));
  }
  frame.SetStep(step::kOk);
}

void CloseQuery(CEntryFrame& frame, CDrdaConnection& c, std::uint16_t section, bool release) {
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
  // With no open query nothing is sent and the call succeeds, so closing twice does no harm.
  if (cursor && cursor->queryOpen) {
    ddmreq::SendCloseQuery(c, section);
    Drop(c);
    frame.SetStep(step::kCloseReceive);
    Requester().ReceiveCloseReply(c, section);
    frame.SetProgress(0);
    // Cleared only after the reply was read: if the receive throws, the cursor still counts as
    // open unless the guard releases its section.
    cursor->queryOpen = 0;
  }
  frame.SetStep(step::kOk);
}

void CommitWork(CEntryFrame& frame, CDrdaConnection& c) {
  frame.SetStep(step::kCommitSend);
  ddmreq::SendCommit(c);
  Drop(c);
  frame.SetStep(step::kCommitReceive);
  Requester().ReceiveCommitReply(c);
  frame.SetProgress(0);
  // When the host refuses the commit, the step stays at kCommitReceive and shows the caller where
  // it stopped.
  if (frame.LastSqlca().Succeeded()) frame.SetStep(step::kOk);
}

void RollbackWork(CEntryFrame& frame, CDrdaConnection& c) {
  frame.SetStep(step::kRollbackSend);
  ddmreq::SendRollback(c);
  Drop(c);
  frame.SetStep(step::kRollbackReceive);
  Requester().ReceiveRollbackReply(c);
  frame.SetProgress(0);
  if (frame.LastSqlca().Succeeded()) frame.SetStep(step::kOk);
}

}  // namespace drda
