/*
 * Builds DDM commands in the connection's buffer and sends them to the host; no reply is read
 * here. A sender opens a DSS on a CDssWriter, the Write helpers nest a command and its parameters
 * inside it, and Send passes on the finished buffer. A command and the object that belongs to it,
 * such as SQL text or parameter data, share one correlator, and the next command takes the next
 * number. The DSS format says whether another DSS follows, so it has to be chosen before the rest
 * of the chain is written. Names, isolation and formats come from the connection, which must hold
 * them before the first sender runs.
 */
#include "drda/DdmRequests.h"

#include <cstring>
#include <string>

#include "common/DdmCodePoints.h"
#include "common/Names.h"
#include "drda/DrdaExceptions.h"
#include "drda/DrdaMessages.h"
#include "drda/DssFraming.h"
#include "drda/Fdoca.h"
#include "drda/TraceHooks.h"
#include "platform/AsciiText.h"
#include "platform/Process.h"
#include "platform/Profile.h"

namespace drda {

// Section 2 gives "DECLARE CUR2 CURSOR FOR C2". The bind sends this text for each section and the
// connect chain prepares the text of section 2, so both take it from here.
std::string SectionStatement(std::uint16_t section) {
  std::string n = std::to_string(section);
  return "DECLARE CUR" + n + " CURSOR FOR C" + n;
}

namespace ddmreq {
namespace {

// The opposite isolation test to BindCommits: under ISOLVLNC an execute carries no RDBCMM even
// with autocommit on, while under the other levels autocommit adds one to the same chain.
bool CommitsInChain(const CDrdaConnection& c, bool autocommit) { return autocommit && c.isolation != ddm::ISOLVLNC; }

void Begin(CDrdaConnection& c) { c.Clear(); }

// The trace gets the block before it is sent, so a send that raises an exception still leaves its
// request in the trace.
void Send(CDrdaConnection& c) {
  if (CDrdaTrace* trace = DrdaTrace()) trace->TraceBlock(kSendBlockLabel, c, {c.Data(), c.WriteLength()});
  c.SendData(512);
}

void TextParameter(CDssWriter& w, CDrdaConnection& c, std::uint16_t cp, std::string_view text) {
  w.Begin(cp);
  c.PutEbcdicText(text);
  w.End();
}

// A missing or empty profile entry gives the fixed name, so SRVNAM is not sent empty; a longer
// name is cut to 80 characters.
std::string ComputerName() {
  auto v = platform::ReadProfileString(names::kSystemIni, names::kNetworkSection, names::kKeyComputerName);
  if (!v || v->empty()) return "ODBC_Client";
  return v->substr(0, 80);
}

// PKGNAMCSN (with the section) or PKGNAMCT: RDB name, collection and package of 18 characters
// each, and the consistency token.
void PackageName(CDssWriter& w, CDrdaConnection& c, bool withSection, std::uint16_t section) {
  // BGNBND and ENDBND name the package as a whole and take PKGNAMCT; commands that work on one
  // section take PKGNAMCSN, which ends with the section number.
  w.Begin(withSection ? ddm::PKGNAMCSN : ddm::PKGNAMCT);
  c.PutEbcdicText(c.rdbName, 18);
  c.PutEbcdicText(platform::AsciiUpperCopy(c.collection), 18);
  c.PutEbcdicText(platform::AsciiUpperCopy(c.package), 18);
  c.PutEbcdicText(platform::AsciiUpperCopy(kPackageConsistencyToken), 8);
  if (withSection) c.PutShort(section);
  w.End();
}

// Writes the text behind a long length, which is reserved first and filled in by EndLongLength
// once the text is in place. Text above the limit raises an exception that leaves the sender
// before Send, so nothing of that chain goes out.
void SqlStatement(CDssWriter& w, CDrdaConnection& c, std::string_view sql) {
  w.Begin(ddm::SQLSTT);
  std::uint32_t length = c.BeginLongLength();
  if (sql.size() > dss::kMaxLength) throw CDRDAException(drdaerr::kRequestTooLong);
  c.PutEbcdicText(sql);
  c.EndLongLength(length);
  w.End();
}

void WriteExcsat(CDssWriter& w, CDrdaConnection& c) {
  w.Begin(ddm::EXCSAT);
  w.Begin(ddm::EXTNAM);
  c.PutEbcdicText(LoadText(textid::kExternalName));
  c.PutEbcdicText(".");
  // Only the low 16 bits of the process id fit: process 70000 is sent as 4464.
  c.PutShort(static_cast<std::uint16_t>(platform::CurrentProcessId()));
  w.End();
  w.Begin(ddm::MGRLVLLS);
  // The list is made of pairs, a manager's code point and then the level asked of it, 3 for all
  // four.
  for (std::uint16_t manager : {ddm::AGENT, ddm::CMNAPPC, ddm::RDB, ddm::SQLAM}) {
    c.PutShort(manager);
    c.PutShort(3);
  }
  w.End();
  TextParameter(w, c, ddm::SRVCLSNM, LoadText(textid::kServerClass));
  TextParameter(w, c, ddm::SRVNAM, ComputerName());
  w.End();
}

void WriteAccrdb(CDssWriter& w, CDrdaConnection& c) {
  w.Begin(ddm::ACCRDB);
  // The connect pads rdbName to 18 characters, and the cut keeps the parameter at that length.
  TextParameter(w, c, ddm::RDBNAM, std::string_view(c.rdbName).substr(0, 18));
  w.Parameter16(ddm::RDBACCCL, ddm::SQLAM);
  TextParameter(w, c, ddm::TYPDEFNAM, c.typdefnam);
  w.Begin(ddm::TYPDEFOVR);
  w.Parameter16(ddm::CCSIDSBC, c.Ccsid());
  w.End();
  w.Parameter8(ddm::RDBALWUPD, c.allowUpdate ? ddm::kTrue : ddm::kFalse);
  TextParameter(w, c, ddm::PRDID, LoadText(textid::kProductId));
  w.Parameter16(ddm::STTDECDEL, c.decimalDelimiter);
  w.Parameter16(ddm::STTSTRDEL, c.stringDelimiter);
  w.Parameter8(ddm::TRGDFTRT, ddm::kTrue);
  w.End();
}

void WritePrepare(CDssWriter& w, CDrdaConnection& c, std::uint16_t section) {
  w.Begin(ddm::PRPSQLSTT);
  // Section 0 leaves the package name out of the command altogether.
  if (section != 0) PackageName(w, c, true, section);
  w.Parameter8(ddm::RTNSQLDA, ddm::kTrue);
  w.End();
}

// Shared by open, continue, close and execute. Only open and continue pass blockSize, since they
// are the ones that ask for query data, and the size named is that of the connection's own buffer.
void WriteQueryCommand(CDssWriter& w, CDrdaConnection& c, std::uint16_t cp, std::uint16_t section, bool blockSize) {
  w.Begin(cp);
  PackageName(w, c, true, section);
  if (blockSize) {
    w.Begin(ddm::QRYBLKSZ);
    c.PutLong(c.BufferLength());
    w.End();
  }
  w.End();
}

// The returned function holds a reference to the connection and converts text where it lies,
// without a copy; it must not outlive the connection.
EbcdicInPlace EbcdicOf(CDrdaConnection& c) {
  return [&c](std::span<char> text) { c.ToEbcdicInPlace(text.data(), text.size()); };
}

void WriteBareCommand(CDssWriter& w, std::uint16_t cp) {
  w.Begin(cp);
  w.End();
}

// Open and execute need a section in use.
void CheckSection(CDrdaConnection& c, std::uint16_t section) {
  // Section numbers start at 1, and a released slot gives a null cursor, so a number that was
  // valid earlier is refused after its release. The senders call this before Begin, so a refusal
  // leaves the buffer as it was.
  if (section == 0 || c.SlotCount() == 0 || !c.Cursor(section)) throw CDRDAException(drdaerr::kBadSection);
}

}  // namespace

// Also read by the connect, to report the commit stage before ENDBND is sent.
bool BindCommits(const CDrdaConnection& c) { return c.isolation == ddm::ISOLVLNC; }

// Four DSSes with correlators 1, 2, 3 and 3: EXCSAT, ACCRDB, then a prepare of section 2 with its
// statement. The prepare is the probe whose SQLCODE tells the connect whether the package exists.
void SendConnectChain(CDrdaConnection& c) {
  Begin(c);
  CDssWriter w(c);
  w.BeginDss(dss::kRequestChained, 1);
  WriteExcsat(w, c);
  w.EndDss();
  w.BeginDss(dss::kRequestChained, 2);
  WriteAccrdb(w, c);
  w.EndDss();
  w.BeginDss(dss::kRequestChainedSame, 3);
  WritePrepare(w, c, 2);
  w.EndDss();
  w.BeginDss(dss::kObject, 3);
  SqlStatement(w, c, SectionStatement(2));
  w.EndDss();
  Send(c);
}

void SendBeginBind(CDrdaConnection& c) {
  CDssWriter w(c);
  Begin(c);
  w.BeginDss(dss::kRequestChained, 1);
  w.Begin(ddm::BGNBND);
  PackageName(w, c, false, 0);
  w.Parameter16(ddm::BNDCRTCTL, ddm::BNDNERALW);
  TextParameter(w, c, ddm::DFTRDBCOL, platform::AsciiUpperCopy(c.collection));
  w.Parameter16(ddm::PKGATHOPT, ddm::PKGATHKP);
  w.Begin(ddm::PKGDFTCC);
  w.Parameter16(ddm::CCSIDSBC, c.Ccsid());
  w.End();
  // These two product ids are bound with ISOLVLCHG whatever the connection asks for. BindCommits
  // still goes by the connection's own isolation.
  bool oldServer = c.server.prdid == "QSQ02010" || c.server.prdid == "QSQ02020";
  w.Parameter16(ddm::PKGISOLVL, oldServer ? ddm::ISOLVLCHG : c.isolation);
  w.Parameter16(ddm::PKGRPLOPT, ddm::PKGRPLALW);
  w.Parameter16(ddm::QRYBLKCTL, ddm::LMTBLKPRC);
  w.Parameter16(ddm::STTDATFMT, c.dateFormat);
  w.Parameter16(ddm::STTDECDEL, c.decimalDelimiter);
  w.Parameter16(ddm::STTSTRDEL, c.stringDelimiter);
  w.Parameter16(ddm::STTTIMFMT, c.timeFormat);
  TextParameter(w, c, ddm::TITLE, "Qel Software Package");
  w.End();
  w.EndDss();
  Send(c);
}

// Correlator 1 belongs to BGNBND, so section 1 uses 2, section 2 uses 3, and so on. The object
// stays chained because another section or ENDBND follows in a later send.
void SendBindStatement(CDrdaConnection& c, std::uint16_t section) {
  CDssWriter w(c);
  Begin(c);
  w.BeginDss(dss::kRequestChainedSame, static_cast<std::uint16_t>(section + 1));
  w.Begin(ddm::BNDSQLSTT);
  PackageName(w, c, true, section);
  w.End();
  w.EndDss();
  w.BeginDss(dss::kObjectChained, static_cast<std::uint16_t>(section + 1));
  SqlStatement(w, c, SectionStatement(section));
  w.EndDss();
  Send(c);
}

void SendEndBind(CDrdaConnection& c) {
  const bool commit = BindCommits(c);
  CDssWriter w(c);
  Begin(c);
  // Sections end at correlator kMaxSections + 1, so ENDBND takes the next one and the optional
  // commit the one after. Without the commit this DSS is the last and must be unchained.
  w.BeginDss(commit ? dss::kRequestChained : dss::kRequest, CDrdaConnection::kMaxSections + 2);
  w.Begin(ddm::ENDBND);
  PackageName(w, c, false, 0);
  w.Parameter16(ddm::MAXSCTNBR, CDrdaConnection::kMaxSections);
  w.End();
  w.EndDss();
  if (commit) {
    w.BeginDss(dss::kRequest, CDrdaConnection::kMaxSections + 3);
    WriteBareCommand(w, ddm::RDBCMM);
    w.EndDss();
  }
  Send(c);
}

// A null statement is sent as empty text.
void SendPrepare(CDrdaConnection& c, const char* sql, std::uint16_t section) {
  Begin(c);
  CDssWriter w(c);
  w.BeginDss(dss::kRequestChainedSame, 1);
  WritePrepare(w, c, section);
  w.EndDss();
  w.BeginDss(dss::kObject, 1);
  SqlStatement(w, c, sql ? sql : "");
  w.EndDss();
  Send(c);
}

// With parameters the command is chained to an SQLDTA object under the same correlator; without
// them it stands alone as the last DSS.
void SendOpen(CDrdaConnection& c, std::uint16_t section, ParameterEntry* parameters, std::int32_t count,
              bool withParameters) {
  CheckSection(c, section);
  Begin(c);
  CDssWriter w(c);
  w.BeginDss(withParameters ? dss::kRequestChainedSame : dss::kRequest, 1);
  WriteQueryCommand(w, c, ddm::OPNQRY, section, true);
  w.EndDss();
  if (withParameters) {
    w.BeginDss(dss::kObject, 1);
    WriteSqlDta(w, EbcdicOf(c), parameters, count);
    w.EndDss();
  }
  Send(c);
}

// The formats depend on what follows. With parameters and a commit the chain is command 1, chained
// object 1, commit 2; with neither it is one unchained command.
void SendExecute(CDrdaConnection& c, std::uint16_t section, bool autocommit, ParameterEntry* parameters,
                 std::int32_t count, bool withParameters) {
  CheckSection(c, section);
  const bool commit = CommitsInChain(c, autocommit);
  Begin(c);
  CDssWriter w(c);
  if (withParameters) {
    w.BeginDss(dss::kRequestChainedSame, 1);
    WriteQueryCommand(w, c, ddm::EXCSQLSTT, section, false);
    w.EndDss();
    w.BeginDss(commit ? dss::kObjectChained : dss::kObject, 1);
    WriteSqlDta(w, EbcdicOf(c), parameters, count);
    w.EndDss();
  } else {
    w.BeginDss(commit ? dss::kRequestChained : dss::kRequest, 1);
    WriteQueryCommand(w, c, ddm::EXCSQLSTT, section, false);
    w.EndDss();
  }
  if (commit) {
    w.BeginDss(dss::kRequest, 2);
    WriteBareCommand(w, ddm::RDBCMM);
    w.EndDss();
  }
  Send(c);
}

// The statement text is always sent as an object, so the command is always chained and only the
// object's format depends on the commit.
void SendExecuteImmediate(CDrdaConnection& c, const char* sql, std::uint16_t section, bool autocommit) {
  const bool commit = CommitsInChain(c, autocommit);
  Begin(c);
  CDssWriter w(c);
  w.BeginDss(dss::kRequestChainedSame, 1);
  w.Begin(ddm::EXCSQLIMM);
  PackageName(w, c, true, section);
  w.End();
  w.EndDss();
  w.BeginDss(commit ? dss::kObjectChained : dss::kObject, 1);
  SqlStatement(w, c, sql ? sql : "");
  w.EndDss();
  if (commit) {
    w.BeginDss(dss::kRequest, 2);
    WriteBareCommand(w, ddm::RDBCMM);
    w.EndDss();
  }
  Send(c);
}

void SendContinueQuery(CDrdaConnection& c, std::uint16_t section) {
  Begin(c);
  CDssWriter w(c);
  w.BeginDss(dss::kRequest, 1);
  WriteQueryCommand(w, c, ddm::CNTQRY, section, true);
  w.EndDss();
  Send(c);
}

void SendCloseQuery(CDrdaConnection& c, std::uint16_t section) {
  Begin(c);
  CDssWriter w(c);
  w.BeginDss(dss::kRequest, 1);
  WriteQueryCommand(w, c, ddm::CLSQRY, section, false);
  w.EndDss();
  Send(c);
}

void SendCommit(CDrdaConnection& c) {
  Begin(c);
  CDssWriter w(c);
  w.BeginDss(dss::kRequest, 1);
  WriteBareCommand(w, ddm::RDBCMM);
  w.EndDss();
  Send(c);
}

void SendRollback(CDrdaConnection& c) {
  Begin(c);
  CDssWriter w(c);
  w.BeginDss(dss::kRequest, 1);
  WriteBareCommand(w, ddm::RDBRLLBCK);
  w.EndDss();
  Send(c);
}

}  // namespace ddmreq
}  // namespace drda
