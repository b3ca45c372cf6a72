/*
 * Turns received DRDA replies into state of the connection and its cursors by looking up each code
 * point in a handler table. A receive step fills a buffer, ParseReply walks it DSS by DSS,
 * ParseDss runs the handler of each object, and the nested parameters go through the same table.
 * Handlers do not return results: they write to the server attributes, the SQLCA, the cursor and
 * the shared findings. Most steps then call CheckFindings, which decides whether the reply as a
 * whole was a failure. Findings accumulate across parses, so they have to be reset with DropSqlca
 * before a new exchange.
 */
#include "drda/DrdaRequester.h"

#include <algorithm>

#include "common/DdmCodePoints.h"
#include "drda/DrdaExceptions.h"
#include "drda/Fdoca.h"
#include "drda/TraceHooks.h"

namespace drda {
namespace {

using HK = CDrdaRequester::HandlerKind;

std::string Text(CReplyContext& ctx, CDdmReader& d) { return ctx.connection.ToAnsiText(d.Bytes(d.Remaining())); }

// The attribute is a template argument because a handler is a plain function pointer without
// state; each table entry gets its own instance bound to one member. The whole parameter is taken
// as text.
template <std::string CServerAttributes::*Field>
void TextField(CDrdaRequester&, CReplyContext& ctx, CDdmReader& d) {
  ctx.connection.server.*Field = Text(ctx, d);
}

// Serves both parameters and manager levels, since either way the reader handed in starts at the
// 16-bit value. Bytes behind the value are ignored.
template <std::uint16_t CServerAttributes::*Field>
void ShortField(CDrdaRequester&, CReplyContext& ctx, CDdmReader& d) {
  ctx.connection.server.*Field = d.BE16();
}

template <std::uint8_t CServerAttributes::*Field>
void ByteField(CDrdaRequester&, CReplyContext& ctx, CDdmReader& d) {
  ctx.connection.server.*Field = d.U8();
}

void UpdateAllowed(CDrdaRequester&, CReplyContext& ctx, CDdmReader& d) {
  ctx.connection.server.updateAllowed = d.U8() == ddm::kTrue ? 1 : 0;
}

void Skip(CDrdaRequester&, CReplyContext&, CDdmReader& d) { d.Skip(d.Remaining()); }

// Parameters nest a level or two in the replies of a host (TYPDEFOVR inside ACCRDBRM); a reply
// that nests them deeper is malformed, so that no reply walks down the application's stack.
constexpr unsigned kMaxParameterNesting = 4;

void ParameterList(CDrdaRequester& r, CReplyContext& ctx, CDdmReader& d) {
  // The depth lives in the context shared by all nested calls, so it counts the lists open at this
  // moment: four may be open, and a fifth inside them throws. The check has to come before the
  // increment and before any recursion.
  if (ctx.parameterDepth >= kMaxParameterNesting) throw CDRDAException(drdaerr::kReplyMalformed);
  ++ctx.parameterDepth;
  while (d.Remaining() >= 4) r.ParseParameter(ctx, d);
  --ctx.parameterDepth;
}

// Entries carry no length of their own: each is a 2-byte code point followed by a 2-byte level, so
// a list of 12 bytes holds three managers.
void ManagerList(CDrdaRequester& r, CReplyContext& ctx, CDdmReader& d) {
  while (d.Remaining() >= 2) r.ParseManagerLevel(ctx, d);
}

void Sqlca(CDrdaRequester& r, CReplyContext& ctx, CDdmReader& d) { r.ParseSqlca(ctx, d); }
void Sqldard(CDrdaRequester& r, CReplyContext& ctx, CDdmReader& d) { r.ParseSqldard(ctx, d); }

// The code point comes in as a template argument because the handler signature has no room for it
// and the reader already stands behind the object's header.
template <std::uint16_t CodePoint>
void ReplyMessage(CDrdaRequester& r, CReplyContext& ctx, CDdmReader& d) {
  r.ParseReplyMessage(ctx, d, CodePoint);
}

// Closes the query on the cursor whatever the severity says. In a reply where ENDQRYRM follows the
// query data, this undoes the queryOpen that QueryData has just set.
void EndQuery(CDrdaRequester& r, CReplyContext& ctx, CDdmReader& d) {
  r.ParseReplyMessage(ctx, d, ddm::ENDQRYRM);
  if (ctx.cursor) ctx.cursor->queryOpen = 0;
}

// OPNQRYRM and ENDUOWRM: severity and their own values are read; nothing but a failing
// severity is kept.
void SeverityOnly(CDrdaRequester&, CReplyContext& ctx, CDdmReader& d, std::uint16_t codePoint) {
  // The first failing message wins: a later one does not replace a code point already stored.
  // Unlike ParseReplyMessage, this leaves the connection's replyStatus alone.
  std::uint16_t cp;
  CDdmReader p;
  while (NextDdm(d, cp, p)) {
    if (cp == ddm::SVRCOD && p.Remaining() >= 2) {
      std::uint16_t severity = p.BE16();
      auto& f = ctx.connection.findings;
      if (severity >= ddm::SVRCOD_ERROR && f.errorMessage == 0) {
        f.errorMessage = codePoint;
        f.errorSeverity = severity;
      }
    }
  }
}

void OpenQueryReply(CDrdaRequester& r, CReplyContext& ctx, CDdmReader& d) { SeverityOnly(r, ctx, d, ddm::OPNQRYRM); }
void EndUnitOfWork(CDrdaRequester& r, CReplyContext& ctx, CDdmReader& d) { SeverityOnly(r, ctx, d, ddm::ENDUOWRM); }

void QueryDescriptor(CDrdaRequester&, CReplyContext& ctx, CDdmReader& d) {
  if (ctx.cursor) ctx.cursor->TakeDescriptor(d);
}

void QueryData(CDrdaRequester& r, CReplyContext& ctx, CDdmReader& d) {
  if (!ctx.cursor) return;
  CDrdaCursor& cursor = *ctx.cursor;
  // A first block that starts with an SQLCA reporting an error fails at once.
  if (ctx.firstObjectOfReply && cursor.format.rowSqlca && d.Remaining() > 0 && d.Rest()[0] != 0xFF) {
    // Parsing goes through a copy of the reader, so when the SQLCA reports no error the block is
    // still recorded from its first byte, SQLCA included. A first byte of 0xFF marks a null SQLCA
    // and skips this step.
    CDdmReader peek = d;
    r.ParseSqlca(ctx, peek);
    if (ctx.connection.sqlca && ctx.connection.sqlca->sqlcode < 0) throw CDRDAException(drdaerr::kBlockSqlcaError);
  }
  // Rows are not copied here. The block is noted as offsets into the buffer the reply was received
  // into: 100 bytes of data starting at offset 40 become {40, 140}. The offsets mean something
  // only as long as that buffer keeps its content.
  const auto start = static_cast<std::uint32_t>(d.Rest().data() - ctx.source.Data());
  cursor.blocks.push_back({start, start + static_cast<std::uint32_t>(d.Remaining())});
  cursor.queryOpen = 1;
  ctx.connection.findings.gotQueryData = true;
  d.Skip(d.Remaining());
}

// The VCM/VCS pair of a character field: mixed then single-byte, each with a 2-byte length.
std::string VaryingText(CReplyContext& ctx, CDdmReader& d) {
  std::uint16_t m = d.BE16();
  auto mixed = d.Bytes(m);
  std::uint16_t s = d.BE16();
  auto single = d.Bytes(s);
  // Both halves are read even when one is empty, so the reader ends behind the pair. Lengths 0 and
  // 3 consume 7 bytes and give the single-byte text; the mixed text is used only when the
  // single-byte length is 0.
  return ctx.connection.ToAnsiText(s > 0 ? single : mixed);
}

std::string FixedText(CReplyContext& ctx, CDdmReader& d, std::uint32_t n) {
  std::string s = ctx.connection.ToAnsiText(d.Bytes(n));
  return s;
}

}  // namespace

CDrdaRequester& Requester() {
  // Constructed on the first call, and C++ guarantees a single initialisation even if threads race
  // for it. The object holds only the handler table, filled in the constructor; everything about a
  // reply lives in its context and connection.
  static CDrdaRequester requester;
  return requester;
}

// The kind decides where an entry may act. ParseDss runs only ReplyObject and ParameterList
// entries, ParseManagerLevel accepts only Manager, and ParseParameter runs an entry of any kind.
// TYPDEFOVR is therefore registered as Parameter although its handler reads a list: it is parsed
// inside another object but passed over as an object of its own.
CDrdaRequester::CDrdaRequester() {
  auto add = [&](std::uint16_t cp, HK kind, Handler h) { handlers_[cp] = CHandler{kind, h}; };
  add(ddm::TYPDEFNAM, HK::Parameter, &TextField<&CServerAttributes::typdefnam>);
  add(ddm::TYPDEFOVR, HK::Parameter, &ParameterList);
  add(ddm::EXCSAT, HK::Skip, &Skip);
  add(ddm::SRVCLSNM, HK::Parameter, &TextField<&CServerAttributes::srvclsnm>);
  add(ddm::SVRCOD, HK::Parameter, &ShortField<&CServerAttributes::lastSeverity>);
  add(ddm::SRVRLSLV, HK::Parameter, &Skip);
  add(ddm::EXTNAM, HK::Parameter, &TextField<&CServerAttributes::extnam>);
  add(ddm::SRVNAM, HK::Parameter, &TextField<&CServerAttributes::srvnam>);
  add(ddm::CCSIDSBC, HK::Parameter, &ShortField<&CServerAttributes::ccsidsbc>);
  add(ddm::PRDID, HK::Parameter, &TextField<&CServerAttributes::prdid>);
  add(ddm::USRID, HK::Parameter, &TextField<&CServerAttributes::usrid>);
  add(ddm::AGENT, HK::Manager, &ShortField<&CServerAttributes::agentLevel>);
  add(ddm::MGRLVLLS, HK::Parameter, &ManagerList);
  add(ddm::EXCSATRD, HK::ParameterList, &ParameterList);
  add(ddm::CMNAPPC, HK::Manager, &ShortField<&CServerAttributes::cmnappcLevel>);
  add(ddm::CMNSYNCPT, HK::Manager, &ShortField<&CServerAttributes::syncptLevel>);
  add(ddm::CCSIDMGR, HK::Manager, &ShortField<&CServerAttributes::ccsidmgrLevel>);
  add(ddm::ACCRDB, HK::Skip, &Skip);
  add(ddm::RDBINTTKN, HK::Parameter, &TextField<&CServerAttributes::rdbinttkn>);
  add(ddm::RDBACCCL, HK::Parameter, &ShortField<&CServerAttributes::rdbacccl>);
  add(ddm::RDBNAM, HK::Parameter, &TextField<&CServerAttributes::rdbnam>);
  add(ddm::RDBALWUPD, HK::Parameter, &UpdateAllowed);
  add(ddm::STTSTRDEL, HK::Parameter, &ShortField<&CServerAttributes::sttstrdel>);
  add(ddm::STTDECDEL, HK::Parameter, &ShortField<&CServerAttributes::sttdecdel>);
  add(ddm::PKGDFTCST, HK::Parameter, &ShortField<&CServerAttributes::pkgdftcst>);
  add(ddm::CRRTKN, HK::Parameter, &TextField<&CServerAttributes::crrtkn>);
  add(ddm::TRGDFTRT, HK::Parameter, &ByteField<&CServerAttributes::trgdftrt>);
  add(ddm::ACCRDBRM, HK::ParameterList, &ParameterList);
  add(ddm::OPNQRYRM, HK::ReplyObject, &OpenQueryReply);
  add(ddm::ENDQRYRM, HK::ReplyObject, &EndQuery);
  add(ddm::ENDUOWRM, HK::ReplyObject, &EndUnitOfWork);
  add(ddm::RDBNFNRM, HK::ReplyObject, &ReplyMessage<ddm::RDBNFNRM>);
  add(ddm::OPNQFLRM, HK::ReplyObject, &ReplyMessage<ddm::OPNQFLRM>);
  add(ddm::SQLERRRM, HK::ReplyObject, &ReplyMessage<ddm::SQLERRRM>);
  add(ddm::SQLAM, HK::Manager, &ShortField<&CServerAttributes::sqlamLevel>);
  add(ddm::SQLCARD, HK::ReplyObject, &Sqlca);
  add(ddm::RDB, HK::Manager, &ShortField<&CServerAttributes::rdbLevel>);
  add(ddm::SQLDARD, HK::ReplyObject, &Sqldard);
  add(ddm::QRYDSC, HK::ReplyObject, &QueryDescriptor);
  add(ddm::QRYDTA, HK::ReplyObject, &QueryData);
}

const CDrdaRequester::CHandler* CDrdaRequester::Find(std::uint16_t codePoint) const {
  auto it = handlers_.find(codePoint);
  return it == handlers_.end() ? nullptr : &it->second;
}

// An unknown parameter fails the reply, whereas ParseDss passes over an unknown object. A
// parameter newly expected from a host therefore needs a table entry, with Skip as its handler if
// the value is of no interest.
void CDrdaRequester::ParseParameter(CReplyContext& ctx, CDdmReader& d) {
  std::uint16_t cp;
  CDdmReader data;
  if (!NextDdm(d, cp, data)) return;
  const CHandler* h = Find(cp);
  if (!h) throw CDRDAException(drdaerr::kUnknownParameter);
  h->handler(*this, ctx, data);
}

void CDrdaRequester::ParseManagerLevel(CReplyContext& ctx, CDdmReader& d) {
  std::uint16_t cp = d.BE16();
  const CHandler* h = Find(cp);
  // Managers share the table with parameters and reply objects, so the kind must be checked too:
  // another handler would misread the two level bytes that follow.
  if (!h || h->kind != HK::Manager) throw CDRDAException(drdaerr::kUnknownManager);
  CDdmReader level = d.Sub(2);
  h->handler(*this, ctx, level);
}

// Fields are read in wire order, so none can be left out or moved. Up to and including the
// extension indicator a non-null SQLCA takes 1 + 4 + 5 + 8 + 1 = 19 bytes.
void CDrdaRequester::ParseSqlca(CReplyContext& ctx, CDdmReader& d) {
  CDrdaConnection& c = ctx.connection;
  if (!c.sqlca) c.sqlca = std::make_unique<CSqlca>();
  CSqlca& s = *c.sqlca;
  s.Reset();
  s.nullIndicator = d.U8();
  // A null SQLCA leaves the reset record in place and touches neither lastSqlca nor the findings,
  // so an earlier SQLCODE remains the last one.
  if (s.nullIndicator == 0xFF) return;
  s.sqlcode = static_cast<std::int32_t>(d.BE32());
  std::string state = FixedText(ctx, d, 5);
  std::copy(state.begin(), state.end(), s.sqlstate);
  std::string proc = FixedText(ctx, d, 8);
  std::copy(proc.begin(), proc.end(), s.errproc);
  s.extensionIndicator = d.U8();
  if (s.extensionIndicator != 0xFF) {
    std::string rdb = FixedText(ctx, d, 18);
    std::copy(rdb.begin(), rdb.end(), s.rdbName);
    for (auto& e : s.errd) e = static_cast<std::int32_t>(d.BE32());
    auto warn = d.Bytes(11);
    std::copy(warn.begin(), warn.end(), s.warn);
    s.tokens = VaryingText(ctx, d);
    if (s.tokens.size() > 70) s.tokens.resize(70);
  }
  // An SQLCODE counts as soon as it has arrived, with or without its extension.
  c.lastSqlca = s;
  c.lastSqlcaArrived = true;
  // Set but not cleared here: a later SQLCA with a zero or positive SQLCODE does not hide an
  // earlier error of the same exchange.
  if (s.sqlcode < 0) c.findings.negativeSqlcode = true;
}

void CDrdaRequester::ParseSqldard(CReplyContext& ctx, CDdmReader& d) {
  CDrdaConnection& c = ctx.connection;
  // The SQLCA in front is read for every SQLDARD, so its SQLCODE reaches the findings even when
  // the columns are ignored.
  ParseSqlca(ctx, d);
  // The columns of any other reply's SQLDARD describe no section.
  if (!ctx.describes) return;
  std::uint16_t count = d.BE16();
  // Section 0 stands for a prepare without a section. There is then no cursor to hold the columns,
  // and only their number is kept.
  CDrdaCursor* cursor = ctx.describedSection ? c.Cursor(ctx.describedSection) : nullptr;
  if (count == 0 || !cursor) {
    c.columnCount = count;
    return;
  }
  std::vector<CDrdaColumn> columns;
  // The count comes from the host, so the reservation is also bounded by the bytes left. A column
  // takes at least 24 bytes (12 fixed, and three empty text pairs of 4), so dividing by 16 does
  // not reserve too little. With 160 bytes left, a count of 65535 reserves only 11 entries.
  columns.reserve(std::min<std::size_t>(count, d.Remaining() / 16 + 1));
  for (std::uint16_t i = 0; i < count; ++i) {
    CDrdaColumn col;
    col.precision = static_cast<std::int16_t>(d.BE16());
    col.scale = static_cast<std::int16_t>(d.BE16());
    col.length = static_cast<std::int32_t>(d.BE32());
    col.sqlType = static_cast<std::int16_t>(d.BE16());
    col.ccsid = static_cast<std::int16_t>(d.BE16());
    // For decimals the length is derived from the precision. Packed digits sit two to a byte with
    // a sign half-byte, so precision 7 gives 7 / 2 + 1 = 4 bytes and precision 8 gives 5. Zoned
    // digits take one byte each. This precedes DescribeFromSqlType, which is handed the column
    // with its final length.
    if (col.sqlType == 484 || col.sqlType == 485) col.length = col.precision / 2 + 1;
    else if (col.sqlType == 488 || col.sqlType == 489) col.length = col.precision;
    DescribeFromSqlType(col);
    col.name = VaryingText(ctx, d);
    col.label = VaryingText(ctx, d);
    col.comment = VaryingText(ctx, d);
    columns.push_back(std::move(col));
  }
  // The count is taken only with the columns it describes.
  cursor->columns = std::move(columns);
  // One entry more than there are columns, all zero: 3 columns give 4 entries.
  cursor->columnEnds.assign(std::size_t(count) + 1, 0);
  c.columnCount = count;
}

void CDrdaRequester::ParseReplyMessage(CReplyContext& ctx, CDdmReader& d, std::uint16_t codePoint) {
  CDrdaConnection& c = ctx.connection;
  // Each message starts a new status, so replyStatus describes the last message of the reply while
  // the findings below keep the first failing one. The two can differ.
  c.replyStatus = std::make_unique<CReplyStatus>();
  std::uint16_t cp;
  CDdmReader p;
  while (NextDdm(d, cp, p)) {
    if (cp == ddm::SVRCOD) {
      c.replyStatus->severity = static_cast<std::int16_t>(p.BE16());
    } else if (cp == ddm::RDBNAM) {
      std::string name = Text(ctx, p);
      c.replyStatus->rdbName = name.substr(0, 18);
    }
  }
  auto& f = c.findings;
  if (c.replyStatus->severity >= ddm::SVRCOD_ERROR && f.errorMessage == 0) {
    f.errorMessage = codePoint;
    f.errorSeverity = static_cast<std::uint16_t>(c.replyStatus->severity);
  }
}

void CDrdaRequester::ParseDss(const CReplyContext& reply, const CDssHeader& dss, bool first) {
  CDrdaConnection& c = reply.connection;
  CDdmReader body = dss.Body(reply.source);
  // A copy for this DSS: the first-object flag and the parameter depth change in it without
  // affecting the caller's context.
  CReplyContext ctx = reply;
  std::uint16_t cp;
  CDdmReader data;
  bool firstObject = first;
  while (NextDdm(body, cp, data)) {
    const CHandler* h = Find(cp);
    ctx.firstObjectOfReply = firstObject;
    firstObject = false;
    if (!h) {
      // An object this library does not know: passed over, but a reply message among them that
      // reports an error (severity 8 or more) fails the exchange.
      try {
        std::uint16_t pcp;
        CDdmReader p;
        // The content of an unknown object need not be a list of parameters at all, so an
        // exception from walking it is swallowed below. A severity found before that point still
        // counts.
        CDdmReader scan = data;
        while (NextDdm(scan, pcp, p)) {
          if (pcp == ddm::SVRCOD && p.Remaining() == 2) {
            std::uint16_t severity = p.BE16();
            if (severity >= ddm::SVRCOD_ERROR && c.findings.errorMessage == 0) {
              c.findings.errorMessage = cp;
              c.findings.errorSeverity = severity;
            }
          }
        }
      } catch (const CDRDAException&) {
      }
      continue;
    }
    // Known code points of other kinds are passed over here without marking the reply as
    // recognised. If nothing else arrives, CheckFindings rejects the reply.
    if (h->kind == HK::ReplyObject || h->kind == HK::ParameterList) {
      c.findings.recognised = true;
      h->handler(*this, ctx, data);
    }
  }
}

void CDrdaRequester::ParseReply(const CReplyContext& reply, std::uint32_t start) {
  std::uint32_t position = start;
  CDssHeader dss;
  // Only a parse from offset 0 can see the first object of a reply; with bytes kept in front, or
  // after the connect replies, the flag stays false.
  bool first = start == 0;
  bool blockError = false;
  while (ReadDssHeader(reply.source, position, dss)) {
    try {
      ParseDss(reply, dss, first);
    } catch (const CDRDAException& e) {
      // A query block that starts with an error still lets the rest of the reply say whether
      // the query ended (ENDQRYRM), so that a later close does not ask for a query that is gone.
      if (e.Code() != drdaerr::kBlockSqlcaError) throw;
      // The objects left in the failing DSS are not parsed; reading resumes with the next DSS,
      // whose position is known because the header was read before the exception. The error is
      // thrown again once the reply has been walked to its end.
      blockError = true;
    }
    first = false;
    position = dss.end;
  }
  if (blockError) throw CDRDAException(drdaerr::kBlockSqlcaError);
}

void CDrdaRequester::CheckFindings(const CDrdaConnection& c) {
  const CReplyFindings& f = c.findings;
  // A negative SQLCODE takes precedence over the reply message. SQLERRRM with severity 8 and
  // SQLCODE -204 passes this check, and the caller has to look at the SQLCA; the same message
  // without an SQLCA throws.
  if (f.errorMessage != 0 && !f.negativeSqlcode)
    throw CDRDAException(drdaerr::kReplyMessageError, f.errorMessage, f.errorSeverity);
  if (!f.recognised) throw CDRDAException(drdaerr::kReplyUnrecognised);
}

// Clears the current SQLCA and the findings together, while lastSqlca stays. The receive steps do
// not call this themselves.
void CDrdaRequester::DropSqlca(CDrdaConnection& c) {
  c.sqlca.reset();
  c.findings.Reset();
}

void CDrdaRequester::Receive(CDrdaConnection& c, CAppcBuffer* target, std::uint16_t maxLength,
                             std::uint32_t startOffset) {
  c.ReceiveAndWait(true, maxLength, true, target, startOffset);
  if (CDrdaTrace* trace = DrdaTrace()) {
    // The reply itself: what the buffer kept before it is no DSS.
    CAppcBuffer& b = target ? *target : c;
    // Guards the unsigned subtraction: with a valid length of 100 and a start offset of 300 the
    // end becomes 300 and an empty block is traced, instead of a length that wraps around.
    const std::uint32_t end = std::max(b.ValidLength(), startOffset);
    trace->TraceBlock(kReceiveBlockLabel, c, {b.Data() + startOffset, end - startOffset});
  }
}

// Demands one particular object at the head of the next DSS. Anything else, even a reply message
// the table knows such as RDBNFNRM, gives the caller's failure code without being parsed. Further
// objects in the same DSS are passed over, and the position moves on only after success.
void CDrdaRequester::ExpectFirstReply(CDrdaConnection& c, std::uint32_t& position, std::uint16_t expected,
                                      std::uint16_t failure) {
  CDssHeader dss;
  if (!ReadDssHeader(c, position, dss)) throw CDRDAException(failure);
  CDdmReader body = dss.Body(c);
  std::uint16_t cp;
  CDdmReader data;
  if (!NextDdm(body, cp, data) || cp != expected) throw CDRDAException(failure);
  CReplyContext ctx{c, nullptr, c};
  c.findings.recognised = true;
  while (data.Remaining() >= 4) ParseParameter(ctx, data);
  position = dss.end;
}

// The order is fixed: EXCSATRD first, then ACCRDBRM, each in its own DSS, then whatever follows.
// The findings are not checked here, and a severity inside those two replies lands in the server
// attributes as lastSeverity.
void CDrdaRequester::ReceiveConnectReply(CDrdaConnection& c) {
  Receive(c, nullptr, 512, 0);
  std::uint32_t position = 0;
  ExpectFirstReply(c, position, ddm::EXCSATRD, drdaerr::kNotExcsatrd);
  ExpectFirstReply(c, position, ddm::ACCRDBRM, drdaerr::kNotAccrdbrm);
  ParseReply({c, nullptr, c}, position);
}

void CDrdaRequester::ReceiveBindReply(CDrdaConnection& c) {
  Receive(c, nullptr, 512, 0);
  ParseReply({c, nullptr, c}, 0);
  CheckFindings(c);
}

void CDrdaRequester::ReceivePrepareReply(CDrdaConnection& c, std::uint16_t section) {
  Receive(c, nullptr, c.BufferLength(), 0);
  // The only receive step that sets describes, so only here does an SQLDARD replace the columns of
  // a section.
  ParseReply({.connection = c, .cursor = nullptr, .source = c, .describes = true, .describedSection = section}, 0);
  CheckFindings(c);
}

void CDrdaRequester::ReceiveQueryReply(CDrdaConnection& c, std::uint16_t section) {
  CDrdaCursor* cursor = c.Cursor(section);
  if (!cursor) throw CDRDAException(drdaerr::kBadSection);
  // Received into the cursor's own buffer because the row blocks are offsets into it.
  Receive(c, cursor, c.BufferLength(), 0);
  ParseReply({c, cursor, *cursor}, 0);
  // Checked before the blocks are taken, so a reply that fails the check hands over no rows.
  CheckFindings(c);
  cursor->TakeBlocks(0);
}

void CDrdaRequester::ReceiveExecImmediateReply(CDrdaConnection& c, std::uint16_t section) {
  CDrdaCursor* cursor = c.Cursor(section);
  if (!cursor) throw CDRDAException(drdaerr::kBadSection);
  Receive(c, cursor, c.BufferLength(), 0);
  ParseReply({c, cursor, *cursor}, 0);
  CheckFindings(c);
}

bool CDrdaRequester::ReceiveFetchReply(CDrdaConnection& c, std::uint16_t section, std::uint32_t startOffset) {
  CDrdaCursor* cursor = c.Cursor(section);
  if (!cursor) throw CDRDAException(drdaerr::kBadSection);
  // Blocks of the previous reply must go before the buffer is filled again, as their offsets would
  // then point at other bytes.
  cursor->blocks.clear();
  Receive(c, cursor, c.BufferLength(), startOffset);
  ParseReply({c, cursor, *cursor}, startOffset);
  const CReplyFindings& f = c.findings;
  bool rows = cursor->TakeBlocks(startOffset);
  if (f.negativeSqlcode || f.errorMessage != 0) {
    // The host ended the query with an error: the rows it sent before are still handed out,
    // then the error is reported instead of the end of the data.
    cursor->endedWithError = true;
    if (!rows) {
      // Throws for a failing reply message without a negative SQLCODE. With one the check passes,
      // and the next line reports the error.
      CheckFindings(c);
      throw CDRDAException(drdaerr::kQueryEndedWithError);
    }
    return true;
  }
  if (!rows && !f.recognised) throw CDRDAException(drdaerr::kReplyUnrecognised);
  // Query data without a byte of rows is no more progress than none: the query would be
  // continued for ever.
  if (cursor->queryOpen && (!rows || cursor->dataEnd == startOffset)) throw CDRDAException(drdaerr::kQueryStalled);
  // False is the regular end of the data: no rows came, the reply was recognised and the query is
  // no longer open.
  return rows;
}

void CDrdaRequester::ReceiveCloseReply(CDrdaConnection& c, std::uint16_t section) {
  CDrdaCursor* cursor = c.Cursor(section);
  if (!cursor) throw CDRDAException(drdaerr::kBadSection);
  Receive(c, cursor, c.BufferLength(), 0);
  ParseReply({c, cursor, *cursor}, 0);
  // Rows that still arrive with the close are discarded, and this happens before the check so that
  // they are gone even if it throws.
  cursor->blocks.clear();
  CheckFindings(c);
}

void CDrdaRequester::ReceiveCommitReply(CDrdaConnection& c) {
  // Uses the connection's buffer, so rows waiting in the cursors' buffers are not overwritten by a
  // commit.
  Receive(c, nullptr, c.BufferLength(), 0);
  ParseReply({c, nullptr, c}, 0);
  CheckFindings(c);
}

void CDrdaRequester::ReceiveRollbackReply(CDrdaConnection& c) {
  Receive(c, nullptr, c.BufferLength(), 0);
  ParseReply({c, nullptr, c}, 0);
  CheckFindings(c);
}

// The findings are left unchecked, since the exchange is already known to have failed. A false
// result does not mean that nothing was stored: an SQLCA parsed before an exception stays in the
// connection.
bool CDrdaRequester::DrainReply(CDrdaConnection& c, std::uint16_t appcPrimary) {
  if (!c.Provider().IsProgramError(appcPrimary)) return false;
  try {
    Receive(c, nullptr, c.BufferLength(), 0);
    ParseReply({c, nullptr, c}, 0);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace drda
