// The DRDA requester, one per process: the table of reply handlers chosen by code point, and
// the receive step of every kind of exchange. It only reads: what a reply says is stored in the
// connection and its cursors, and a reply that cannot be taken as an answer raises
// CDRDAException; the requests (CNTQRY among them) are the statement layer's.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "drda/DrdaConnection.h"
#include "drda/DssFraming.h"

namespace drda {

// Where a reply is being parsed: the connection, the cursor it was received into (or null), and
// whether it answers a prepare, whose SQLDARD alone describes the columns of the prepared section.
struct CReplyContext {
  CDrdaConnection& connection;
  CDrdaCursor* cursor;
  CAppcBuffer& source;
  bool firstObjectOfReply = false;
  bool describes = false;
  std::uint16_t describedSection = 0;
  unsigned parameterDepth = 0;  // parameter lists open around the parameter being read
};

class CDrdaRequester {
 public:
  enum class HandlerKind { Parameter, Manager, ReplyObject, ParameterList, Skip };
  using Handler = void (*)(CDrdaRequester&, CReplyContext&, CDdmReader&);
  struct CHandler {
    HandlerKind kind;
    Handler handler;
  };

  CDrdaRequester();

  // Receive steps.
  void ReceiveConnectReply(CDrdaConnection& c);
  void ReceiveBindReply(CDrdaConnection& c);
  // The reply of the prepare of a section (0: a prepare without one).
  void ReceivePrepareReply(CDrdaConnection& c, std::uint16_t section);
  // The reply of an open or execute. The query may be open without rows yet: the caller then
  // continues it.
  void ReceiveQueryReply(CDrdaConnection& c, std::uint16_t section);
  void ReceiveExecImmediateReply(CDrdaConnection& c, std::uint16_t section);
  // Receives behind `startOffset` bytes kept at the start of the cursor's buffer; the rows of the
  // reply then follow them.
  // True when the reply brought rows.
  bool ReceiveFetchReply(CDrdaConnection& c, std::uint16_t section, std::uint32_t startOffset);
  void ReceiveCloseReply(CDrdaConnection& c, std::uint16_t section);
  void ReceiveCommitReply(CDrdaConnection& c);
  void ReceiveRollbackReply(CDrdaConnection& c);
  // After a partner's program error: reads the reply it still sends, for its SQLCA. Never
  // throws; true when a reply was read and parsed to its end.
  bool DrainReply(CDrdaConnection& c, std::uint16_t appcPrimary);

  // Forgets the connection's reply status, SQLCA and findings before a receive.
  void DropReplyStatus(CDrdaConnection& c) { c.replyStatus.reset(); }
  void DropSqlca(CDrdaConnection& c);

  // Parses every DSS of a received reply from `start` on.
  void ParseReply(const CReplyContext& reply, std::uint32_t start);
  // A reply message with severity 8 or more and no negative SQLCODE, or a reply with nothing in
  // it that answers the request, fails the exchange.
  void CheckFindings(const CDrdaConnection& c);

  // The handlers, public for the tables that register them.
  void ParseParameter(CReplyContext& ctx, CDdmReader& data);
  void ParseManagerLevel(CReplyContext& ctx, CDdmReader& data);
  void ParseSqlca(CReplyContext& ctx, CDdmReader& data);
  void ParseSqldard(CReplyContext& ctx, CDdmReader& data);
  void ParseReplyMessage(CReplyContext& ctx, CDdmReader& data, std::uint16_t codePoint);

  const CHandler* Find(std::uint16_t codePoint) const;

 private:
  void Receive(CDrdaConnection& c, CAppcBuffer* target, std::uint16_t maxLength, std::uint32_t startOffset);
  void ParseDss(const CReplyContext& reply, const CDssHeader& dss, bool first);
  void ExpectFirstReply(CDrdaConnection& c, std::uint32_t& position, std::uint16_t expected, std::uint16_t failure);

  std::unordered_map<std::uint16_t, CHandler> handlers_;
};

CDrdaRequester& Requester();

}  // namespace drda
