/*
 * Serves one requester's conversation over the database: it receives request chains, splits them
 * into commands, runs them and answers with one reply chain per request chain. The conversation
 * passes through two gates, EXCSAT and then ACCRDB, before package binding, SQL or unit-of-work
 * commands are let through. Prepared statements live in sections keyed by collection, package and
 * section number; a query opened on a section keeps encoded rows there between blocks, and more
 * rows are encoded after a reply has gone out. The database, its mutex and the owner of the single
 * open unit of work are shared with other conversations through HostServices. Command handlers
 * queue their answers, and ProcessChain sends them together once the chain's last command has run.
 */
#include "testhost/drda/DrdaServer.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "testhost/ddm/Dss.h"
#include "testhost/fdoca/FdocaData.h"
#include "testhost/fdoca/RowEncoder.h"
#include "testhost/store/HostStatement.h"
#include "testhost/store/SqlError.h"

namespace testhost {
namespace {

namespace cp = ::ddm;
using ddm::CObjectWriter;
using ddm::CSyntaxError;
using ddm::DssType;
using ddm::SyntaxError;

constexpr std::uint16_t kSvrInfo = 0, kSvrWarning = 4, kSvrError = 8, kSvrSevere = 16;
// The highest level EXCSAT grants; a higher request is lowered to this, not refused.
constexpr std::uint16_t kMaxManagerLevel = 3;
constexpr std::uint8_t kPrccnvNotFirst = 0x10;      // a command before EXCSAT
constexpr std::uint8_t kPrccnvLooseObject = 0x03;   // an object DSS where none may be
constexpr std::uint16_t kUowCommitted = 1, kUowRolledBack = 2;
// Limits for QRYBLKSZ. The upper one matches one DSS segment: 32767 less 10 header bytes leaves
// 32757 row bytes, exactly kMaxReplyObjectData.
constexpr std::size_t kMinQueryBlock = 512, kMaxQueryBlock = 32767;
// Every reply object fits one DSS segment: the requester does not read DSS continuations.
constexpr std::size_t kMaxReplyObjectData = ddm::kMaxDssSegment - ddm::kDssHeader - 4;
// The DSS and object headers that go in front of a query block's rows.
constexpr std::size_t kBlockHeaders = ddm::kDssHeader + 4;

// A parameter value the host does not support: VALNSPRM.
struct CValueNotSupported {
  // Sent back as CODPNT. The struct is not a CSqlError, so it passes through the handlers' own
  // catch blocks and is answered in ProcessChain.
  cp::CodePoint codePoint;
};
// A parameter the command does not take: PRMNSPRM.
struct CParameterNotSupported {
  cp::CodePoint codePoint;
};

// A package name as a command carries it, cut into its fields by ParsePackage. The section stays 0
// in the form without a section number, and CheckPackage refuses 0.
struct PackageRef {
  std::string rdb, collection, package;
  std::vector<std::uint8_t> token;
  std::uint16_t section = 0;
  std::vector<std::uint8_t> raw;  // as received, for the replies that name it
  // The key into sections_. The RDB name is left out because ParsePackage accepts only this
  // host's. Endbnd depends on the "collection/package/" prefix to find a package's sections.
  std::string Key() const { return collection + "/" + package + "/" + std::to_string(section); }
};

// One request DSS with the object DSSes that belong to it. ProcessChain fills dss, objects and
// object; Dispatch fills params.
struct Command {
  ddm::Dss dss;
  ddm::Object object;
  // The spans point into dss.body, so they hold only as long as this command and its body do.
  std::map<cp::CodePoint, std::span<const std::uint8_t>> params;
  std::vector<ddm::Dss> objects;  // SQLSTT, SQLDTA, ... in their DSSes

  // Returns null when the parameter was not sent. A parameter sent with no data gives a pointer to
  // an empty span, so handlers still have to check the size.
  const std::span<const std::uint8_t>* Param(cp::CodePoint c) const {
    auto it = params.find(c);
    return it == params.end() ? nullptr : &it->second;
  }
  // A missing parameter leaves the handler as a syntax error, which ProcessChain turns into
  // SYNTAXRM naming the code point. Handlers call this before they change state, so a refused
  // command leaves nothing half done.
  std::span<const std::uint8_t> Required(cp::CodePoint c) const {
    auto p = Param(c);
    if (!p) throw CSyntaxError(SyntaxError::RequiredMissing, c);
    return *p;
  }
  // Takes the first object with this code point. The DSS bodies are parsed on each call, so a
  // malformed one met on the way throws CSyntaxError, even when another object is wanted.
  std::optional<ddm::Object> ObjectOf(cp::CodePoint c) const {
    for (const auto& d : objects) {
      ddm::Object o = ddm::SingleObject(d);
      if (o.codePoint == c) return o;
    }
    return std::nullopt;
  }
};

// Removes the blanks that pad fixed-width names, so that "SALES" in an 18-byte field equals the
// stored "SALES". Leading and inner blanks stay.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class CDrdaSession {
 public:
  // Until ACCRDB names a CCSID, statement text and parameter data are read with the DDM page.
  // requesterPage_ copies ddmPage_, which works because ddmPage_ is declared, and so initialised,
  // before it.
  CDrdaSession(HostServices& host, wire::CConversation& conversation, const wire::SignOn& who)
      : host_(host), conv_(conversation), who_(who),
        hostPage_(CHostCodePage::ForCcsid(host.config.ccsid)),
        ddmPage_(CHostCodePage::ForCcsid(500)),
        requesterPage_(ddmPage_) {}
  ~CDrdaSession();
  void Run();

 private:
  // A prepared statement and, while open is set, its running query. Ending or closing a query only
  // resets the statement, so the section can be opened again without another PRPSQLSTT.
  struct Section {
    std::unique_ptr<CHostStatement> stmt;
    std::uint16_t isolation = cp::ISOLVLNC;
    bool open = false;
    // The statement stands on a row that is not encoded yet. Opnqry leaves its first row like
    // this; stepping again before encoding would lose it.
    bool rowReady = false;
    // The statement has no further rows. The query ends only when this is set and the pending
    // bytes have gone out too.
    bool done = false;
    // Rows encoded for the next blocks: room for the headers a block goes out with (kBlockHeaders
    // bytes), then pendingSize bytes of rows; the rest is room to encode in.
    std::vector<std::uint8_t> pending;
    // Counts row bytes only, without the header room. It can be smaller than what the vector
    // holds, so the vector's size says nothing about the rows waiting.
    std::size_t pendingSize = 0;
    std::optional<CSqlError> pendingError;  // the row that failed, after the pending bytes
    std::size_t nextCapacity = 0;           // row bytes of the query's next block
    // Made on the first encoding from the statement's columns and kept for later openings; a new
    // prepare replaces the whole section and the encoder with it.
    std::optional<fdoca::CRowEncoder> encoder;

    // Drops encoded rows and a failure kept behind them. Without this a reopened query would first
    // deliver leftovers of the previous run.
    void ClearPending() {
      pendingSize = 0;
      pendingError.reset();
    }
  };
  // The rows of one reply block, and whether the query ends with it. error is set only when the
  // block closes with an error row.
  struct Block {
    std::vector<std::uint8_t> data;  // kBlockHeaders bytes of room, then the rows
    // Needs the header room to be present, since the subtraction is unsigned. It can no longer be
    // asked after ReplyQueryData, which moves data away.
    std::size_t RowBytes() const { return data.size() - kBlockHeaders; }
    bool ended = false;
    std::optional<CSqlError> error;
  };

  void ProcessChain(const std::vector<std::uint8_t>& bytes);
  void Dispatch(Command& c);
  void Allow(const Command& c, std::initializer_list<cp::CodePoint> allowed) const;

  void Excsat(const Command& c);
  void Accrdb(const Command& c);
  void Bgnbnd(const Command& c);
  void Bndsqlstt(const Command& c);
  void Endbnd(const Command& c);
  void Prpsqlstt(const Command& c);
  void Opnqry(const Command& c);
  void Cntqry(const Command& c);
  void Clsqry(const Command& c);
  void Excsqlstt(const Command& c);
  void Excsqlimm(const Command& c);
  void EndUnitOfWork(const Command& c, bool commit);

  PackageRef ParsePackage(std::span<const std::uint8_t> d, bool withSection) const;
  std::string DdmText(std::span<const std::uint8_t> d) const { return TrimRight(ddmPage_->ToUtf8(d)); }
  std::string StatementText(const Command& c) const;
  const HostPackage& CheckPackage(const PackageRef& ref) const;
  SessionNames Names(const HostPackage& p) const { return {who_.user, p.defaultCollection, host_.config.rdbName}; }
  std::size_t QueryBlockSize(const Command& c) const;
  // Encodes rows after the section's pending bytes until they hold `bytes`, the rows end, or a
  // row fails (kept in pendingError).
  void EncodeAhead(Section& s, std::size_t bytes);
  Block FillBlock(Section& s, std::size_t capacity);
  void Prefetch();
  void EndQuery(Section& s, const std::optional<CSqlError>& error);
  std::int64_t RunChange(CHostStatement& stmt, std::uint16_t isolation, const Command* withData);
  void CloseAllQueries();

  // Replies.
  void ReplyMessage(cp::CodePoint rm, std::uint16_t svrcod, const std::function<void(CObjectWriter&)>& extra = {});
  void ReplyObject(cp::CodePoint object, std::vector<std::uint8_t> data);
  void ReplyQueryData(Block& b);
  void ReplySqlca(const fdoca::Sqlca* ca);
  void ReplyError(const CSqlError& e) {
    fdoca::Sqlca ca = fdoca::Sqlca::From(e);
    ReplySqlca(&ca);
  }
  // The name is padded to the fixed 18 bytes, as in the package names that ParsePackage reads.
  void RdbNameParameter(CObjectWriter& w) const {
    w.Begin(cp::RDBNAM);
    ddmPage_->AppendEbcdicPadded(host_.config.rdbName, 18, w.Buffer());
    w.End();
  }
  // The first reply noted gives the log entry its name, while a later nonzero SQLCODE replaces an
  // earlier one. An OPNQRY that finds no rows is thus logged as OPNQRYRM with SQLCODE 100.
  void Noted(const std::string& reply, int sqlcode) {
    if (entry_.reply.empty()) entry_.reply = reply;
    if (sqlcode) entry_.sqlcode = sqlcode;
  }

  HostServices& host_;
  wire::CConversation& conv_;
  // Its logId marks the owner of a unit of work, and its user is the one whose authority is
  // checked.
  wire::SignOn who_;
  // hostPage_ encodes the SQL data sent, ddmPage_ handles names and other DDM text both ways, and
  // requesterPage_ reads the statement text and parameter values received.
  std::shared_ptr<const CHostCodePage> hostPage_, ddmPage_, requesterPage_;
  bool exchanged_ = false;
  bool accessed_ = false;
  bool allowUpdate_ = true;
  bool programError_ = false;  // SEND_ERROR goes before this chain's reply
  // The package between BGNBND and ENDBND. It is held only here until Endbnd stores it, so a
  // conversation that ends in between leaves the database's package as it was.
  std::optional<HostPackage> binding_;
  // The first statement error of the current bind; it makes the closing ENDBND fail.
  std::optional<CSqlError> bindError_;
  std::map<std::string, Section> sections_;
  ddm::CReplyChain reply_;
  // The correlator put on replies. It must be set before a reply is queued, as the reply functions
  // read it from here and not from the command.
  std::uint16_t correlator_ = 0;
  LoggedRequest entry_;
  std::vector<std::uint8_t> spareBlock_;  // the buffer of a block sent, for the next one
};

// The statements are released while the mutex is held, and before ROLLBACK, so none is still
// reading when the changes are undone. Left to the member destructors, they would go after the
// lock is released.
CDrdaSession::~CDrdaSession() {
  std::lock_guard lock(host_.db.Mutex());
  sections_.clear();
  if (host_.uowOwner == who_.logId) {
    try {
      // A unit of work that was never committed is undone. An exception must not leave a
      // destructor, so a failing ROLLBACK is swallowed.
      host_.db.Exec("ROLLBACK");
    } catch (...) {
    }
    // Zero means that nobody owns a unit of work; until then RunChange refuses the changes of
    // other conversations.
    host_.uowOwner = 0;
  }
}

// Prefetch runs after the reply has been sent and before the next receive, so the encoding falls
// into the time the requester spends on the last block.
void CDrdaSession::Run() {
  while (auto chain = conv_.ReceiveChain()) {
    ProcessChain(*chain);
    Prefetch();
  }
}

// Works in stages: split the bytes, group DSSes into commands, apply a fault rule, run the
// commands under the database mutex, then send the replies. After a split error there are no
// commands, and the stages that follow only carry the SYNTAXRM out.
void CDrdaSession::ProcessChain(const std::vector<std::uint8_t>& bytes) {
  std::vector<ddm::Dss> dsses;
  bool fatal = false;
  try {
    dsses = ddm::SplitRequestStream(bytes);
  } catch (const CSyntaxError& e) {
    // The stream cannot be trusted any further: report it and end the conversation.
    correlator_ = 0;
    // No DSS was accepted, so there is no correlator to answer with and 0 is used.
    ReplyMessage(cp::SYNTAXRM, kSvrSevere, [&](CObjectWriter& w) {
      w.U8Parameter(cp::SYNERRCD, static_cast<std::uint8_t>(e.Code()));
    });
    fatal = true;
  }
  // Commands with the objects that share their correlator.
  std::vector<Command> commands;
  for (std::size_t i = 0; i < dsses.size(); ++i) {
    Command c;
    c.dss = std::move(dsses[i]);
    // An object DSS that no preceding command took up. It is answered under its own correlator,
    // and the scan goes on with the next DSS.
    if (c.dss.Type() != DssType::Request) {
      correlator_ = c.dss.correlator;
      ReplyMessage(cp::PRCCNVRM, kSvrError, [&](CObjectWriter& w) { w.U8Parameter(cp::PRCCNVCD, kPrccnvLooseObject); });
      continue;
    }
    // Collects the run of objects tied to the command by the same-correlator bit. With command
    // (bit set), object A (set), object B (clear), both objects are taken. The command's own bit
    // stays set throughout, so the inner break is what stops the loop after B.
    while (c.dss.SameCorrelator() || (!c.objects.empty() && c.objects.back().SameCorrelator())) {
      // Also stops where the next DSS is another request, which then starts a command of its own.
      if (i + 1 >= dsses.size() || dsses[i + 1].Type() != DssType::Object) break;
      c.objects.push_back(std::move(dsses[++i]));
      if (!c.objects.back().SameCorrelator()) break;
    }
    commands.push_back(std::move(c));
  }
  std::vector<cp::CodePoint> points;
  for (auto& c : commands) {
    try {
      c.object = ddm::SingleObject(c.dss);
      points.push_back(c.object.codePoint);
    } catch (const CSyntaxError&) {
      // A body that is not one object still gets an entry, so the list matches the commands one
      // for one when the fault rule is looked up.
      points.push_back(0);
    }
  }
  std::optional<FaultRule> fault = host_.faults.TakeForCommands(points);
  if (fault && fault->action == FaultAction::Hang) {
    // The wait happens before the database mutex is taken, so a hanging conversation does not
    // block the others.
    host_.faults.WaitWhileHanging();
    throw wire::CLinkEnded("the host stopped");
  }
  if (fault && fault->action == FaultAction::DropLink) conv_.DropAfterFrames(fault->frames);
  if (fault && fault->action == FaultAction::Inject) conv_.Send(appcwire::MakeInject(fault->inject));
  if (fault && fault->action == FaultAction::SendError) conv_.Send(appcwire::MakeSendError());

  {
    // Held over the whole chain, so no other conversation's command runs between two of this one.
    // It is released before the replies are sent, so a slow requester does not hold up the
    // database.
    std::lock_guard lock(host_.db.Mutex());
    for (auto& c : commands) {
      correlator_ = c.dss.correlator;
      // The handlers add statement, section, reply and SQLCODE to the entry as they go; a fresh
      // one keeps values of the previous command out of the log.
      entry_ = LoggedRequest{};
      entry_.command = c.object.codePoint;
      entry_.name = CodePointName(c.object.codePoint);
      // SQL errors are answered inside the handlers as an SQLCARD. What arrives here are protocol
      // errors, which become a reply message for this command, and the chain goes on with the next
      // one.
      try {
        Dispatch(c);
      } catch (const CSyntaxError& e) {
        ReplyMessage(cp::SYNTAXRM, kSvrError, [&](CObjectWriter& w) {
          w.U8Parameter(cp::SYNERRCD, static_cast<std::uint8_t>(e.Code()));
          if (e.Point()) w.U16Parameter(cp::CODPNT, e.Point());
        });
      } catch (const CParameterNotSupported& e) {
        ReplyMessage(cp::PRMNSPRM, kSvrError, [&](CObjectWriter& w) { w.U16Parameter(cp::CODPNT, e.codePoint); });
      } catch (const CValueNotSupported& e) {
        ReplyMessage(cp::VALNSPRM, kSvrError, [&](CObjectWriter& w) { w.U16Parameter(cp::CODPNT, e.codePoint); });
      }
      host_.log.Add(who_.logId, entry_);
    }
  }
  auto frames = reply_.Finish();
  // A fault rule of this kind has already sent its SEND_ERROR before the commands ran, so a second
  // is held back.
  if (programError_ && !(fault && fault->action == FaultAction::SendError)) conv_.Send(appcwire::MakeSendError());
  programError_ = false;
  // Ten bytes are the 6-byte DSS header and the 4-byte object header, so bytes 6 and 7 are the
  // object's length. They are set to 0x7FF0, which is 32752.
  if (fault && fault->action == FaultAction::Malformed && !frames.empty() && frames[0].size() >= 10) {
    // The first object claims more bytes than its DSS holds.
    frames[0][6] = 0x7F;
    frames[0][7] = 0xF0;
  }
  conv_.SendReply(frames);
  // Keeps the largest buffer that was sent. A query block goes out in the buffer its rows were
  // encoded in, so EncodeAhead can take it up again instead of allocating.
  for (auto& f : frames)
    if (f.capacity() > spareBlock_.capacity()) spareBlock_ = std::move(f);
  // The requester gets the SYNTAXRM first; the exception then leaves Run and ends the session in
  // Serve.
  if (fatal) {
    conv_.Deallocate(true);
    throw wire::CLinkEnded("syntax error in the request stream");
  }
}

// Reports the unsupported parameter with the lowest code point, because the map is sorted.
// Handlers call it first, before they read or change anything.
void CDrdaSession::Allow(const Command& c, std::initializer_list<cp::CodePoint> allowed) const {
  for (const auto& [point, data] : c.params)
    if (std::find(allowed.begin(), allowed.end(), point) == allowed.end()) throw CParameterNotSupported{point};
}

// Parses the parameters, then checks in a fixed order: is the command known, has EXCSAT been done,
// has ACCRDB been done. An unknown command is therefore reported as such even before EXCSAT.
void CDrdaSession::Dispatch(Command& c) {
  for (const auto& p : ddm::SplitObjects(c.object.data)) {
    // emplace does not replace an existing entry, so a parameter sent twice is refused instead of
    // one of the two silently winning.
    if (!c.params.emplace(p.codePoint, p.data).second) throw CSyntaxError(SyntaxError::DuplicateParameter, p.codePoint);
  }
  cp::CodePoint command = c.object.codePoint;
  // The section number is the last two bytes of the 64-byte form. It is noted before the checks
  // below, so refused commands are logged with it too.
  if (auto p = c.Param(cp::PKGNAMCSN); p && p->size() == 64) entry_.section = ddm::ReadU16(*p, 62);
  static const std::set<cp::CodePoint> known = {cp::EXCSAT, cp::ACCRDB, cp::BGNBND, cp::BNDSQLSTT, cp::ENDBND,
                                                cp::PRPSQLSTT, cp::OPNQRY, cp::CNTQRY, cp::CLSQRY, cp::EXCSQLSTT,
                                                cp::EXCSQLIMM, cp::RDBCMM, cp::RDBRLLBCK};
  if (!known.count(command)) {
    ReplyMessage(cp::CMDNSPRM, kSvrError, [&](CObjectWriter& w) { w.U16Parameter(cp::CODPNT, command); });
    return;
  }
  if (command == cp::EXCSAT) return Excsat(c);
  if (!exchanged_) {
    ReplyMessage(cp::PRCCNVRM, kSvrError, [&](CObjectWriter& w) { w.U8Parameter(cp::PRCCNVCD, kPrccnvNotFirst); });
    return;
  }
  if (command == cp::ACCRDB) return Accrdb(c);
  if (!accessed_) {
    ReplyMessage(cp::RDBNACRM, kSvrError, [&](CObjectWriter& w) { RdbNameParameter(w); });
    return;
  }
  switch (command) {
    case cp::BGNBND: return Bgnbnd(c);
    case cp::BNDSQLSTT: return Bndsqlstt(c);
    case cp::ENDBND: return Endbnd(c);
    case cp::PRPSQLSTT: return Prpsqlstt(c);
    case cp::OPNQRY: return Opnqry(c);
    case cp::CNTQRY: return Cntqry(c);
    case cp::CLSQRY: return Clsqry(c);
    case cp::EXCSQLSTT: return Excsqlstt(c);
    case cp::EXCSQLIMM: return Excsqlimm(c);
    case cp::RDBCMM: return EndUnitOfWork(c, true);
    case cp::RDBRLLBCK: return EndUnitOfWork(c, false);
    default: return;
  }
}

// SVRCOD comes first, then whatever extra writes into the still open message object. The writer is
// local and is queued only when complete, so an exception in extra leaves no partial reply.
void CDrdaSession::ReplyMessage(cp::CodePoint rm, std::uint16_t svrcod, const std::function<void(CObjectWriter&)>& extra) {
  CObjectWriter w;
  w.Begin(rm);
  w.U16Parameter(cp::SVRCOD, svrcod);
  if (extra) extra(w);
  w.End();
  reply_.Add(DssType::Reply, correlator_, w.Take());
  Noted(CodePointName(rm), 0);
}

void CDrdaSession::ReplyObject(cp::CodePoint object, std::vector<std::uint8_t> data) {
  // The length counts its own two bytes and the code point: 1000 data bytes give 1004, sent as 03
  // EC. With the limit below it is at most 32761, which keeps the top bit clear.
  std::size_t ll = data.size() + 4;
  if (data.size() > kMaxReplyObjectData) throw std::length_error("reply object longer than one DSS segment");
  const std::uint8_t header[] = {static_cast<std::uint8_t>(ll >> 8), static_cast<std::uint8_t>(ll),
                                 static_cast<std::uint8_t>(object >> 8), static_cast<std::uint8_t>(object)};
  data.insert(data.begin(), std::begin(header), std::end(header));
  reply_.Add(DssType::Object, correlator_, std::move(data));
}

// Sends the rows without copying them. Bytes 0 to 5 of the room are left for the DSS header, bytes
// 6 to 9 take the object header, and the rows start at 10. The block's data is moved out; ended
// and error can still be read.
void CDrdaSession::ReplyQueryData(Block& b) {
  const std::size_t ll = b.RowBytes() + 4;
  if (b.RowBytes() > kMaxReplyObjectData) throw std::length_error("reply object longer than one DSS segment");
  // The object's header goes into the room behind the DSS header's.
  const std::uint8_t header[] = {static_cast<std::uint8_t>(ll >> 8), static_cast<std::uint8_t>(ll),
                                 static_cast<std::uint8_t>(cp::QRYDTA >> 8), static_cast<std::uint8_t>(cp::QRYDTA)};
  std::copy(std::begin(header), std::end(header), b.data.begin() + static_cast<std::ptrdiff_t>(ddm::kDssHeader));
  reply_.AddAfterRoom(DssType::Object, correlator_, std::move(b.data));
}

// A null ca is how handlers report plain success; it leaves the SQLCODE in the log entry
// untouched.
void CDrdaSession::ReplySqlca(const fdoca::Sqlca* ca) {
  std::vector<std::uint8_t> data;
  fdoca::AppendSqlca(data, ca, *hostPage_, host_.config.rdbName);
  ReplyObject(cp::SQLCARD, std::move(data));
  Noted("SQLCARD", ca ? ca->sqlcode : 0);
}

void CDrdaSession::Excsat(const Command& c) {
  Allow(c, {cp::EXTNAM, cp::MGRLVLLS, cp::SRVCLSNM, cp::SRVNAM, cp::SRVRLSLV, cp::SPVNAM});
  CObjectWriter w;
  w.Begin(cp::EXCSATRD);
  w.Begin(cp::EXTNAM);
  ddmPage_->AppendEbcdic("DVHOST" + std::to_string(who_.logId), w.Buffer());
  w.End();
  if (auto levels = c.Param(cp::MGRLVLLS)) {
    // The list is made of 4-byte pairs, a manager and the level asked for. The reply is still in
    // the local writer, so throwing here queues nothing of it.
    if (levels->size() % 4) throw CSyntaxError(SyntaxError::ObjectLengthMismatch, cp::MGRLVLLS);
    static const std::set<cp::CodePoint> managers = {cp::AGENT, cp::CMNAPPC, cp::RDB, cp::SQLAM};
    w.Begin(cp::MGRLVLLS);
    for (std::size_t i = 0; i < levels->size(); i += 4) {
      cp::CodePoint manager = ddm::ReadU16(*levels, i);
      std::uint16_t asked = ddm::ReadU16(*levels, i + 2);
      w.U16(manager);
      // A known manager asked for at level 7 is answered with 3, at level 2 with 2; an unknown
      // manager gets 0.
      w.U16(managers.count(manager) ? std::min(asked, kMaxManagerLevel) : 0);
    }
    w.End();
  }
  w.Begin(cp::SRVCLSNM);
  ddmPage_->AppendEbcdic("QAS", w.Buffer());
  w.End();
  w.Begin(cp::SRVNAM);
  ddmPage_->AppendEbcdic(host_.config.systemName, w.Buffer());
  w.End();
  w.Begin(cp::SRVRLSLV);
  ddmPage_->AppendEbcdic(host_.config.productId, w.Buffer());
  w.End();
  w.End();
  reply_.Add(DssType::Object, correlator_, w.Take());
  Noted("EXCSATRD", 0);
  // Set last, so an EXCSAT that was refused does not open the gate in Dispatch.
  exchanged_ = true;
}

// Checks the parameters in turn and sets accessed_ only at the end. A refusal leaves the gate
// shut, and the requester can send ACCRDB again.
void CDrdaSession::Accrdb(const Command& c) {
  Allow(c, {cp::RDBNAM, cp::RDBACCCL, cp::TYPDEFNAM, cp::TYPDEFOVR, cp::PRDID, cp::RDBALWUPD, cp::STTDECDEL,
            cp::STTSTRDEL, cp::TRGDFTRT, cp::CRRTKN, cp::PRDDTA});
  if (accessed_) {
    ReplyMessage(cp::RDBACCRM, kSvrError, [&](CObjectWriter& w) { RdbNameParameter(w); });
    return;
  }
  std::string rdb = DdmText(c.Required(cp::RDBNAM));
  auto accessClass = c.Required(cp::RDBACCCL);
  if (accessClass.size() != 2 || ddm::ReadU16(accessClass) != cp::SQLAM) throw CValueNotSupported{cp::RDBACCCL};
  std::string typdef = DdmText(c.Required(cp::TYPDEFNAM));
  if (!typdef.empty() && typdef != "QTDSQL400" && typdef != "QTDSQLJVM") throw CValueNotSupported{cp::TYPDEFNAM};
  // Only its presence is required; the value is not looked at.
  c.Required(cp::PRDID);
  if (auto ovr = c.Param(cp::TYPDEFOVR)) {
    for (const auto& p : ddm::SplitObjects(*ovr)) {
      if (p.codePoint == cp::CCSIDSBC) {
        if (p.data.size() != 2) throw CValueNotSupported{cp::CCSIDSBC};
        try {
          // From here on, statement text and parameter data are read in this code page. A CCSID
          // for which no page can be made is answered as an unsupported value, not as a failure of
          // the session.
          requesterPage_ = CHostCodePage::ForCcsid(ddm::ReadU16(p.data));
        } catch (const std::runtime_error&) {
          throw CValueNotSupported{cp::CCSIDSBC};
        }
      } else if (p.codePoint != cp::CCSIDDBC && p.codePoint != cp::CCSIDMBC) {
        throw CParameterNotSupported{p.codePoint};
      }
    }
  }
  if (auto upd = c.Param(cp::RDBALWUPD)) {
    if (upd->size() != 1 || ((*upd)[0] != 0xF1 && (*upd)[0] != 0xF0)) throw CValueNotSupported{cp::RDBALWUPD};
    allowUpdate_ = (*upd)[0] == 0xF1;
  }
  if (rdb != host_.config.rdbName) {
    // The host's server reports a refused access as a program error, then sends its reply.
    programError_ = true;
    ReplyMessage(cp::RDBNFNRM, kSvrError, [&](CObjectWriter& w) {
      w.Begin(cp::RDBNAM);
      // A name longer than 18 bytes is returned whole, not cut, so the requester sees the name it
      // sent.
      ddmPage_->AppendEbcdicPadded(rdb, std::max<std::size_t>(18, rdb.size()), w.Buffer());
      w.End();
    });
    return;
  }
  CObjectWriter w;
  w.Begin(cp::ACCRDBRM);
  w.U16Parameter(cp::SVRCOD, kSvrInfo);
  w.Begin(cp::PRDID);
  ddmPage_->AppendEbcdic(host_.config.productId, w.Buffer());
  w.End();
  w.Begin(cp::TYPDEFNAM);
  ddmPage_->AppendEbcdic("QTDSQL400", w.Buffer());
  w.End();
  w.Begin(cp::TYPDEFOVR);
  w.U16Parameter(cp::CCSIDSBC, host_.config.ccsid);
  w.End();
  w.End();
  reply_.Add(DssType::Reply, correlator_, w.Take());
  Noted("ACCRDBRM", 0);
  accessed_ = true;
}

PackageRef CDrdaSession::ParsePackage(std::span<const std::uint8_t> d, bool withSection) const {
  // The fixed form: RDB name, collection and package 18 bytes each, the consistency token,
  // and for PKGNAMCSN the section number.
  std::size_t size = withSection ? 64 : 62;
  // The error names the parameter the caller was reading, so withSection has to match the code
  // point the data came from.
  if (d.size() != size) throw CValueNotSupported{withSection ? cp::PKGNAMCSN : cp::PKGNAMCT};
  PackageRef r;
  // The fields start at 0, 18 and 36, the token fills bytes 54 to 61, and the section number is at
  // 62. Blanks that pad the names are removed by DdmText.
  r.rdb = DdmText(d.subspan(0, 18));
  r.collection = DdmText(d.subspan(18, 18));
  r.package = DdmText(d.subspan(36, 18));
  r.token.assign(d.begin() + 54, d.begin() + 62);
  if (withSection) r.section = ddm::ReadU16(d, 62);
  r.raw.assign(d.begin(), d.end());
  if (r.rdb != host_.config.rdbName) throw CValueNotSupported{withSection ? cp::PKGNAMCSN : cp::PKGNAMCT};
  return r;
}

std::string CDrdaSession::StatementText(const Command& c) const {
  auto o = c.ObjectOf(cp::SQLSTT);
  if (!o) throw CSyntaxError(SyntaxError::RequiredMissing, cp::SQLSTT);
  // A mixed-byte string then a single-byte string, each with a 2-byte length.
  auto d = o->data;
  std::size_t mixed = ddm::ReadU16(d, 0);
  // The second length can be read only if it lies inside the data. With 10 mixed bytes it sits at
  // offset 12, so at least 14 bytes are needed; the total must then be exactly 14 plus the
  // single-byte length.
  if (d.size() < 2 + mixed + 2) throw CSyntaxError(SyntaxError::ObjectLengthMismatch, cp::SQLSTT);
  std::size_t single = ddm::ReadU16(d, 2 + mixed);
  if (d.size() != 4 + mixed + single) throw CSyntaxError(SyntaxError::ObjectLengthMismatch, cp::SQLSTT);
  // The mixed string wins when both are filled. With a mixed length of 0, the single-byte text
  // starts at offset 4.
  return requesterPage_->ToUtf8(mixed ? d.subspan(2, mixed) : d.subspan(4 + mixed, single));
}

// Checks in order that the package exists, that the token is that of its present bind, that the
// user may read it, and that the section is in range. The first check to fail decides the SQLCODE.
// The result refers to the database's own object and is used only within the same command, under
// the mutex.
const HostPackage& CDrdaSession::CheckPackage(const PackageRef& ref) const {
  const HostPackage* p = host_.db.FindPackage(ref.collection, ref.package);
  if (!p) throw sqlcodes::PackageNotFound(ref.package, ref.collection);
  if (p->consistencyToken != ref.token) throw sqlcodes::ConsistencyToken();
  if (!host_.db.EffectiveAuthority(ObjectType::Package, ref.collection, ref.package, who_.user).read)
    throw sqlcodes::NotAuthorized(ref.package, ref.collection, "SQLPKG");
  // Sections count from 1. The limit is the larger of the declared maximum and the number of
  // stored statements.
  if (ref.section < 1 || ref.section > std::max<std::size_t>(p->maxSection, p->sections.size()))
    throw sqlcodes::StatementNotPrepared("C" + std::to_string(ref.section));
  return *p;
}

// Starts a bind by filling a package in memory; nothing is stored before ENDBND. A second BGNBND
// is refused while one is open and leaves the open one alone.
void CDrdaSession::Bgnbnd(const Command& c) {
  Allow(c, {cp::PKGNAMCT, cp::BNDCRTCTL, cp::DFTRDBCOL, cp::PKGATHOPT, cp::PKGDFTCC, cp::PKGISOLVL, cp::PKGRPLOPT,
            cp::QRYBLKCTL, cp::STTDATFMT, cp::STTDECDEL, cp::STTSTRDEL, cp::STTTIMFMT, cp::TITLE, cp::VRSNAM,
            cp::PKGOWNID, cp::BNDCHKEXS, cp::DECPRC, cp::BNDEXPOPT, cp::RDBRLSOPT, cp::PKGDFTCST});
  PackageRef ref = ParsePackage(c.Required(cp::PKGNAMCT), false);
  if (binding_) {
    ReplyMessage(cp::PKGBPARM, kSvrError, [&](CObjectWriter& w) { RdbNameParameter(w); });
    return;
  }
  bindError_.reset();
  try {
    if (!host_.db.FindLibrary(ref.collection)) throw sqlcodes::NotFound(ref.collection, "QSYS", "LIB");
    if (!host_.db.EffectiveAuthority(ObjectType::Library, ref.collection, ref.collection, who_.user).add)
      throw sqlcodes::NotAuthorized(ref.collection, "QSYS", "LIB");
    // An existing package may be replaced only by its owner, even when the user may add to the
    // library.
    if (const HostPackage* old = host_.db.FindPackage(ref.collection, ref.package); old && old->owner != who_.user)
      throw sqlcodes::NotAuthorized(ref.package, ref.collection, "SQLPKG");
  } catch (const CSqlError& e) {
    ReplyError(e);
    return;
  }
  HostPackage p;
  p.collection = ref.collection;
  p.name = ref.package;
  p.consistencyToken = ref.token;
  p.owner = who_.user;
  // The isolation when PKGISOLVL is not sent. Sections take it over at prepare, and RunChange uses
  // it to decide whether a change opens a unit of work.
  p.isolation = cp::ISOLVLCHG;
  if (auto iso = c.Param(cp::PKGISOLVL)) {
    if (iso->size() != 2) throw CValueNotSupported{cp::PKGISOLVL};
    p.isolation = ddm::ReadU16(*iso);
    static const std::set<std::uint16_t> levels = {cp::ISOLVLALL, cp::ISOLVLCHG, cp::ISOLVLCS, cp::ISOLVLRR, cp::ISOLVLNC};
    if (!levels.count(p.isolation)) throw CValueNotSupported{cp::PKGISOLVL};
  }
  // Unqualified names go to the package's own collection unless DFTRDBCOL names another.
  p.defaultCollection = ref.collection;
  if (auto col = c.Param(cp::DFTRDBCOL)) p.defaultCollection = DdmText(*col);
  if (auto title = c.Param(cp::TITLE)) p.title = DdmText(*title);
  // Reached only after the last parameter check, so a refused BGNBND leaves no bind open.
  binding_ = p;
  ReplySqlca(nullptr);
}

void CDrdaSession::Bndsqlstt(const Command& c) {
  Allow(c, {cp::PKGNAMCSN, cp::SQLSTTNBR});
  PackageRef ref = ParsePackage(c.Required(cp::PKGNAMCSN), true);
  if (!binding_ || binding_->collection != ref.collection || binding_->name != ref.package) {
    ReplyMessage(cp::PKGBNARM, kSvrError, [&](CObjectWriter& w) { RdbNameParameter(w); });
    return;
  }
  std::string text = StatementText(c);
  entry_.statement = text;
  try {
    // The package's sections declare the cursors of the dynamic statements: DECLARE c CURSOR FOR s.
    auto t = TokenizeHostSql(text);
    auto word = [&](std::size_t i, const char* w) { return i < t.size() && t[i].kind == SqlToken::Kind::Identifier && t[i].text == w; };
    auto ident = [&](std::size_t i) { return i < t.size() && t[i].kind == SqlToken::Kind::Identifier; };
    bool ok = word(0, "DECLARE") && ident(1) && word(2, "CURSOR") &&
              ((word(3, "FOR") && ident(4) && t.size() == 5) ||
               (word(3, "WITH") && word(4, "HOLD") && word(5, "FOR") && ident(6) && t.size() == 7));
    if (!ok) throw sqlcodes::Syntax(t.empty() ? "<END-OF-STATEMENT>" : t.back().text, "DECLARE CURSOR");
    // Leaves as an unsupported value, past the catch below, so it is not kept as the bind's error.
    if (ref.section < 1) throw CValueNotSupported{cp::PKGNAMCSN};
    // Sections may arrive in any order. If section 3 comes first, the list grows to three entries,
    // the text goes to index 2, and the first two stay empty until their statements come.
    if (binding_->sections.size() < ref.section) binding_->sections.resize(ref.section);
    binding_->sections[ref.section - 1] = text;
    ReplySqlca(nullptr);
  } catch (const CSqlError& e) {
    // Later statements are still checked and answered one by one, but ENDBND reports the first
    // error.
    if (!bindError_) bindError_ = e;
    ReplyError(e);
  }
}

void CDrdaSession::Endbnd(const Command& c) {
  Allow(c, {cp::PKGNAMCT, cp::MAXSCTNBR});
  PackageRef ref = ParsePackage(c.Required(cp::PKGNAMCT), false);
  if (!binding_ || binding_->collection != ref.collection || binding_->name != ref.package) {
    ReplyMessage(cp::PKGBNARM, kSvrError, [&](CObjectWriter& w) { RdbNameParameter(w); });
    return;
  }
  // The bind is taken out before the remaining checks, so it is over even when ENDBND fails, and a
  // new BGNBND is possible. A name that does not match, answered above, leaves it open.
  HostPackage p = *binding_;
  binding_.reset();
  if (bindError_) {
    // A package with statements in error is not created.
    CSqlError e = *bindError_;
    bindError_.reset();
    ReplyError(e);
    return;
  }
  if (auto max = c.Param(cp::MAXSCTNBR)) {
    if (max->size() != 2) throw CValueNotSupported{cp::MAXSCTNBR};
    p.maxSection = ddm::ReadU16(*max);
  }
  // A declared maximum below the number of bound sections is raised, so the bound ones stay in
  // range.
  p.maxSection = std::max<std::uint16_t>(p.maxSection, static_cast<std::uint16_t>(p.sections.size()));
  host_.db.StorePackage(p);
  // Sections of this session that ran the package's old version are gone.
  for (auto it = sections_.begin(); it != sections_.end();)
    it = it->first.rfind(p.collection + "/" + p.name + "/", 0) == 0 ? sections_.erase(it) : std::next(it);
  ReplySqlca(nullptr);
}

// Prepares a statement into its section and answers with the column description or, when RTNSQLDA
// is 0xF0, with a plain SQLCARD.
void CDrdaSession::Prpsqlstt(const Command& c) {
  Allow(c, {cp::PKGNAMCSN, cp::RTNSQLDA, cp::TYPSQLDA, cp::RDBNAM});
  PackageRef ref = ParsePackage(c.Required(cp::PKGNAMCSN), true);
  bool describe = true;
  if (auto r = c.Param(cp::RTNSQLDA)) {
    if (r->size() != 1 || ((*r)[0] != 0xF1 && (*r)[0] != 0xF0)) throw CValueNotSupported{cp::RTNSQLDA};
    describe = (*r)[0] == 0xF1;
  }
  std::string text = StatementText(c);
  entry_.statement = text;
  // The old statement goes before the new one is tried, together with a query open on it. If the
  // prepare fails, a later OPNQRY finds no statement instead of running the old one.
  sections_.erase(ref.Key());
  try {
    const HostPackage& pkg = CheckPackage(ref);
    Section s;
    s.isolation = pkg.isolation;
    s.stmt = CHostStatement::Prepare(host_.db, text, Names(pkg));
    std::vector<std::uint8_t> data;
    if (describe) {
      // The requester reads no DSS continuation: a description too long for one segment goes
      // without the column texts, then without the labels.
      for (auto texts : {fdoca::SqldaTexts::All, fdoca::SqldaTexts::NoColumnText, fdoca::SqldaTexts::NameOnly}) {
        // Each attempt starts from an empty buffer, because the shorter form replaces the longer
        // one and is not added to it.
        data.clear();
        fdoca::AppendSqlca(data, nullptr, *hostPage_, host_.config.rdbName);
        fdoca::AppendSqldaColumns(data, s.stmt->Columns(), *hostPage_, texts);
        if (data.size() <= kMaxReplyObjectData) break;
      }
      if (data.size() > kMaxReplyObjectData) throw sqlcodes::TooComplex();
      ReplyObject(cp::SQLDARD, std::move(data));
      Noted("SQLDARD", 0);
    } else {
      ReplySqlca(nullptr);
    }
    // Stored only after the reply is queued, so a statement whose description is too long even
    // with names only is not kept.
    sections_[ref.Key()] = std::move(s);
  } catch (const CSqlError& e) {
    ReplyError(e);
  }
}

// The size counts the headers too, so callers subtract them to get the room for rows. At the
// minimum of 512, a block without a descriptor has 502 bytes of rows.
std::size_t CDrdaSession::QueryBlockSize(const Command& c) const {
  auto d = c.Required(cp::QRYBLKSZ);
  if (d.size() != 4) throw CValueNotSupported{cp::QRYBLKSZ};
  std::size_t size = ddm::ReadU32(d);
  if (size < kMinQueryBlock || size > kMaxQueryBlock) throw CValueNotSupported{cp::QRYBLKSZ};
  return size;
}

void CDrdaSession::EncodeAhead(Section& s, std::size_t bytes) {
  // Also makes a repeated call cheap: when Prefetch has already encoded enough, FillBlock gets
  // here and returns at once. After a failed row the statement must not be stepped on.
  if (s.pendingError || s.pendingSize >= bytes) return;
  if (!s.encoder) s.encoder.emplace(s.stmt->Columns(), *hostPage_);
  sqlite3_stmt* h = s.stmt->Handle();
  // Rows are written straight into the pending buffer, behind the room for the reply headers,
  // with room for the last one to run past `bytes`.
  const std::size_t room = kBlockHeaders + bytes + s.encoder->RowBound();
  if (s.pending.size() < room) {
    // Takes the spare buffer only if that avoids an allocation. The rows still pending are copied
    // first; when there are none, nothing is copied, as the header room has no content to keep.
    if (s.pending.capacity() < room && spareBlock_.capacity() >= room) {
      const std::size_t kept = s.pendingSize ? kBlockHeaders + s.pendingSize : 0;
      if (spareBlock_.size() < kept) spareBlock_.resize(kept);
      std::copy_n(s.pending.begin(), kept, spareBlock_.begin());
      s.pending.swap(spareBlock_);
    }
    s.pending.resize(room);
  }
  // Taken only after the buffer has been swapped and resized, since both can move the storage.
  std::uint8_t* const rows = s.pending.data() + kBlockHeaders;
  std::size_t used = s.pendingSize;
  try {
    while (used < bytes) {
      // A row already fetched, such as the one Opnqry stepped to, is encoded before the statement
      // is stepped again.
      if (!s.rowReady) {
        if (s.done) break;
        s.rowReady = s.stmt->Step();
        if (!s.rowReady) {
          s.done = true;
          break;
        }
      }
      used = static_cast<std::size_t>(s.encoder->Write(h, rows + used) - rows);
      // Updated after each row, so when a later row fails, the rows before it are kept and still
      // sent ahead of the error.
      s.pendingSize = used;
      s.rowReady = false;
    }
  } catch (const CSqlError& e) {
    s.pendingError = e;
  }
}

// Cuts exactly one block from the pending bytes, ignoring row borders. With a capacity of 4086 and
// rows of 100 bytes, 41 rows give 4100 bytes: 4086 go out, and 14 stay for the next block.
CDrdaSession::Block CDrdaSession::FillBlock(Section& s, std::size_t capacity) {
  EncodeAhead(s, capacity);
  Block b;
  const std::size_t rows = std::min(s.pendingSize, capacity);
  std::vector<std::uint8_t> rest;
  if (s.pendingSize > capacity) {
    // The last row goes on in the next query block.
    const auto from = s.pending.begin() + static_cast<std::ptrdiff_t>(kBlockHeaders);
    // The leftover gets header room of its own, so it is laid out like any pending buffer: in the
    // example 10 + 14 = 24 bytes.
    rest.resize(kBlockHeaders + s.pendingSize - capacity);
    std::copy(from + static_cast<std::ptrdiff_t>(capacity), from + static_cast<std::ptrdiff_t>(s.pendingSize),
              rest.begin() + static_cast<std::ptrdiff_t>(kBlockHeaders));
  }
  // Also gives a block without rows its header room, which RowBytes counts on. The buffer itself
  // then becomes the block, so the rows sent are not copied.
  s.pending.resize(kBlockHeaders + rows);
  b.data.swap(s.pending);
  s.pending = std::move(rest);
  s.pendingSize -= rows;
  // The error row may only follow the last good row, so it waits while any of their bytes are
  // still pending.
  if (s.pendingSize == 0 && s.pendingError) {
    std::vector<std::uint8_t> row;
    fdoca::AppendErrorRow(fdoca::Sqlca::From(*s.pendingError), *hostPage_, host_.config.rdbName, row);
    // Without room left in this block, the error row ends the query in the next one.
    if (b.RowBytes() + row.size() > capacity) return b;
    b.data.insert(b.data.end(), row.begin(), row.end());
    b.error = std::move(s.pendingError);
    s.pendingError.reset();
    b.ended = true;
  } else {
    // A block filled to the last byte does not end the query if the statement has not yet been
    // stepped past its last row. The next block is then empty with ended set, and Cntqry sends
    // only the end messages.
    b.ended = s.done && s.pendingSize == 0 && !s.rowReady;
  }
  return b;
}

void CDrdaSession::Prefetch() {
  // While the requester reads the block it was sent, the next one is made ready.
  std::lock_guard lock(host_.db.Mutex());
  for (auto& [key, s] : sections_)
    if (s.open && s.stmt && s.nextCapacity) EncodeAhead(s, s.nextCapacity);
}

// Sends ENDQRYRM and then an SQLCARD holding the error or SQLCODE 100, and closes the query. A
// later CNTQRY or CLSQRY for it is answered with QRYNOPRM.
void CDrdaSession::EndQuery(Section& s, const std::optional<CSqlError>& error) {
  ReplyMessage(cp::ENDQRYRM, error ? kSvrError : kSvrWarning, [&](CObjectWriter& w) { RdbNameParameter(w); });
  if (error) {
    ReplyError(*error);
  } else {
    fdoca::Sqlca ca;
    ca.sqlcode = 100;
    ca.sqlstate = "02000";
    ReplySqlca(&ca);
  }
  s.open = false;
  s.ClearPending();
  s.stmt->Reset();
}

// Opens the query on a prepared section and sends, in one reply, OPNQRYRM, the descriptor and as
// many rows as still fit. A small result can end here without any CNTQRY.
void CDrdaSession::Opnqry(const Command& c) {
  Allow(c, {cp::PKGNAMCSN, cp::QRYBLKSZ, cp::QRYBLKCTL, cp::MAXBLKEXT, cp::QRYROWSET, cp::RDBNAM});
  PackageRef ref = ParsePackage(c.Required(cp::PKGNAMCSN), true);
  std::size_t blockSize = QueryBlockSize(c);
  // A failed open takes two replies, OPNQFLRM and then the SQLCARD with the reason.
  auto failed = [&](const CSqlError& e) {
    ReplyMessage(cp::OPNQFLRM, kSvrError, [&](CObjectWriter& w) { RdbNameParameter(w); });
    ReplyError(e);
  };
  Section* s = nullptr;
  try {
    CheckPackage(ref);
    auto it = sections_.find(ref.Key());
    if (it == sections_.end() || !it->second.stmt) throw sqlcodes::StatementNotPrepared("C" + std::to_string(ref.section));
    s = &it->second;
    entry_.statement = s->stmt->Text();
    if (s->stmt->Kind() != StatementKind::Query) throw sqlcodes::NotAllowed();
  } catch (const CSqlError& e) {
    return failed(e);
  }
  // Checked before the statement is reset, so a second OPNQRY does not disturb the query that is
  // running.
  if (s->open) {
    ReplyMessage(cp::QRYPOPRM, kSvrError, [&](CObjectWriter& w) {
      RdbNameParameter(w);
      w.BytesParameter(cp::PKGNAMCSN, ref.raw);
    });
    return;
  }
  s->stmt->Reset();
  s->ClearPending();
  s->rowReady = s->done = false;
  try {
    if (auto data = c.ObjectOf(cp::SQLDTA)) fdoca::BindSqldta(data->data, s->stmt->Handle(), *requesterPage_);
    else if (s->stmt->ParameterCount() > 0) throw sqlcodes::ParameterCount();
    // The first row is fetched before success is announced, so an error on the way to it is still
    // reported as a failed open. rowReady keeps the row for EncodeAhead.
    s->rowReady = s->stmt->Step();
    s->done = !s->rowReady;
  } catch (const CSqlError& e) {
    s->stmt->Reset();
    return failed(e);
  }
  s->open = true;
  ReplyMessage(cp::OPNQRYRM, kSvrInfo, [&](CObjectWriter& w) { w.U16Parameter(cp::QRYPRCTYP, cp::LMTBLKPRC); });
  std::vector<std::uint8_t> descriptor = fdoca::QueryDescriptor(s->stmt->Columns());
  std::size_t used = ddm::kDssHeader + 4 + descriptor.size();
  ReplyObject(cp::QRYDSC, std::move(descriptor));
  // The descriptor and the first rows share the first query block.
  std::size_t overhead = ddm::kDssHeader + 4;
  // Later blocks carry no descriptor, so their row capacity is larger than that of the first one.
  s->nextCapacity = blockSize - overhead;
  // With a block of 4096 and a descriptor of 100 bytes, used is 110 and 3976 bytes remain for
  // rows. If fewer than 16 would remain, no rows are sent now and the first CNTQRY fetches them.
  if (used + overhead + 16 <= blockSize) {
    Block b = FillBlock(*s, blockSize - used - overhead);
    if (b.RowBytes()) ReplyQueryData(b);
    if (b.ended) EndQuery(*s, b.error);
  }
}

void CDrdaSession::Cntqry(const Command& c) {
  Allow(c, {cp::PKGNAMCSN, cp::QRYBLKSZ, cp::QRYROWSET, cp::MAXBLKEXT, cp::RDBNAM, cp::NBRROW, cp::QRYINSID});
  PackageRef ref = ParsePackage(c.Required(cp::PKGNAMCSN), true);
  std::size_t blockSize = QueryBlockSize(c);
  auto it = sections_.find(ref.Key());
  if (it == sections_.end() || !it->second.open) {
    ReplyMessage(cp::QRYNOPRM, kSvrError, [&](CObjectWriter& w) {
      RdbNameParameter(w);
      w.BytesParameter(cp::PKGNAMCSN, ref.raw);
    });
    return;
  }
  Section& s = it->second;
  // The block size may differ from that of OPNQRY; the new one also steers the next Prefetch.
  s.nextCapacity = blockSize - ddm::kDssHeader - 4;
  Block b = FillBlock(s, s.nextCapacity);
  if (b.RowBytes()) {
    ReplyQueryData(b);
    // ReplyQueryData makes no note itself. Noting it here, ahead of EndQuery, logs a last block as
    // QRYDTA and not as ENDQRYRM.
    Noted("QRYDTA", 0);
  }
  if (b.ended) EndQuery(s, b.error);
}

void CDrdaSession::Clsqry(const Command& c) {
  Allow(c, {cp::PKGNAMCSN, cp::RDBNAM, cp::QRYINSID});
  PackageRef ref = ParsePackage(c.Required(cp::PKGNAMCSN), true);
  auto it = sections_.find(ref.Key());
  if (it == sections_.end() || !it->second.open) {
    ReplyMessage(cp::QRYNOPRM, kSvrError, [&](CObjectWriter& w) {
      RdbNameParameter(w);
      w.BytesParameter(cp::PKGNAMCSN, ref.raw);
    });
    return;
  }
  // The rows prefetched for the next block are dropped with the query; the statement stays
  // prepared.
  it->second.open = false;
  it->second.ClearPending();
  it->second.stmt->Reset();
  ReplySqlca(nullptr);
}

// Runs anything that is not a query and returns the number of rows changed. Grants and revokes are
// handled first, outside the update permission and the unit-of-work rules below, and return 0.
std::int64_t CDrdaSession::RunChange(CHostStatement& stmt, std::uint16_t isolation, const Command* withData) {
  if (stmt.Kind() == StatementKind::Grant || stmt.Kind() == StatementKind::Revoke) {
    RunGrant(host_.db, stmt.Translation(), who_.user);
    return 0;
  }
  if (stmt.Kind() == StatementKind::Query || stmt.Kind() == StatementKind::DeclareCursor) throw sqlcodes::NotAllowed();
  if (!allowUpdate_) throw sqlcodes::ProhibitedUpdate();
  // One conversation at a time may hold uncommitted changes. Others are refused at once with an
  // in-use error naming the statement's first file, and do not wait.
  if (host_.uowOwner != 0 && host_.uowOwner != who_.logId) {
    const HostFile* f = stmt.Translation().files.empty() ? nullptr : stmt.Translation().files.front().file;
    throw sqlcodes::InUse(f ? f->name : "", f ? f->library : "", "FILE");
  }
  // SQLite takes new parameter values only on a statement that has been reset.
  stmt.Reset();
  if (withData) {
    if (auto data = withData->ObjectOf(cp::SQLDTA)) fdoca::BindSqldta(data->data, stmt.Handle(), *requesterPage_);
  }
  // Checked before BEGIN, so a statement without its values does not open a unit of work.
  if (stmt.ParameterCount() > 0 && !(withData && withData->ObjectOf(cp::SQLDTA))) throw sqlcodes::ParameterCount();
  // Outside commitment control (isolation NC) every change stands at once; otherwise the
  // change opens this conversation's unit of work, which RDBCMM or RDBRLLBCK ends.
  if (isolation != cp::ISOLVLNC && host_.uowOwner == 0) {
    host_.db.Exec("BEGIN");
    host_.uowOwner = who_.logId;
  }
  return stmt.Execute();
}

void CDrdaSession::Excsqlstt(const Command& c) {
  Allow(c, {cp::PKGNAMCSN, cp::RDBCMTOK, cp::OUTEXP, cp::QRYBLKSZ, cp::MAXBLKEXT, cp::RDBNAM, cp::NBRROW});
  PackageRef ref = ParsePackage(c.Required(cp::PKGNAMCSN), true);
  try {
    CheckPackage(ref);
    auto it = sections_.find(ref.Key());
    if (it == sections_.end() || !it->second.stmt) throw sqlcodes::StatementNotPrepared("C" + std::to_string(ref.section));
    entry_.statement = it->second.stmt->Text();
    std::int64_t rows = RunChange(*it->second.stmt, it->second.isolation, &c);
    fdoca::Sqlca ca;
    ca.errd[2] = static_cast<std::int32_t>(rows);
    // A grant returns 0 as well, so it must be told apart from a change that found no row; only
    // the latter gets SQLCODE 100.
    bool change = it->second.stmt->Kind() != StatementKind::Grant && it->second.stmt->Kind() != StatementKind::Revoke;
    if (change && rows == 0) {
      ca.sqlcode = 100;
      ca.sqlstate = "02000";
    }
    ReplySqlca(&ca);
  } catch (const CSqlError& e) {
    ReplyError(e);
  }
}

// Prepares and runs a statement once, without touching the sections; it is released when the
// handler returns. The isolation comes straight from the package, as no section holds a copy.
void CDrdaSession::Excsqlimm(const Command& c) {
  Allow(c, {cp::PKGNAMCSN, cp::RDBCMTOK, cp::RDBNAM});
  PackageRef ref = ParsePackage(c.Required(cp::PKGNAMCSN), true);
  std::string text = StatementText(c);
  entry_.statement = text;
  try {
    const HostPackage& pkg = CheckPackage(ref);
    auto stmt = CHostStatement::Prepare(host_.db, text, Names(pkg));
    // The command takes no data objects here, so parameter markers could never be given values.
    if (stmt->ParameterCount() > 0) throw sqlcodes::Syntax("?");
    std::int64_t rows = RunChange(*stmt, pkg.isolation, nullptr);
    fdoca::Sqlca ca;
    ca.errd[2] = static_cast<std::int32_t>(rows);
    bool change = stmt->Kind() != StatementKind::Grant && stmt->Kind() != StatementKind::Revoke;
    if (change && rows == 0) {
      ca.sqlcode = 100;
      ca.sqlstate = "02000";
    }
    ReplySqlca(&ca);
  } catch (const CSqlError& e) {
    ReplyError(e);
  }
}

// Closes the queries but keeps the sections, so their statements can be opened again without a
// prepare.
void CDrdaSession::CloseAllQueries() {
  for (auto& [key, s] : sections_)
    if (s.open) {
      s.open = false;
      s.ClearPending();
      s.stmt->Reset();
    }
}

void CDrdaSession::EndUnitOfWork(const Command& c, bool commit) {
  Allow(c, {cp::RDBNAM});
  if (host_.uowOwner == who_.logId) {
    // The cursors are reset before the ROLLBACK, so none is in the middle of a read while the
    // changes are undone. A commit leaves open queries as they are.
    if (!commit) CloseAllQueries();
    try {
      host_.db.Exec(commit ? "COMMIT" : "ROLLBACK");
    } catch (const std::exception&) {
    }
    host_.uowOwner = 0;
  } else if (!commit) {
    // A rollback closes the queries of this conversation even when it has changed nothing.
    CloseAllQueries();
  }
  ReplyMessage(cp::ENDUOWRM, kSvrWarning, [&](CObjectWriter& w) {
    w.U8Parameter(cp::UOWDSP, static_cast<std::uint8_t>(commit ? kUowCommitted : kUowRolledBack));
    RdbNameParameter(w);
  });
  ReplySqlca(nullptr);
}

}  // namespace

// The session stands outside the try block, so its destructor runs after either kind of ending and
// undoes an open unit of work. A link that ends is the normal way out of Run, not an error to
// report.
void CDrdaProgram::Serve(wire::CConversation& conversation, const wire::SignOn& signOn) {
  CDrdaSession session(host_, conversation, signOn);
  try {
    session.Run();
  } catch (const wire::CLinkEnded&) {
  } catch (const appcwire::CWireError&) {
  }
}

}  // namespace testhost
