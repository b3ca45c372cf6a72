/*
 * Writes readable trace records of DRDA traffic and of fetched rows to the trace file. TraceBlock
 * hands a buffer to a CWalk, which steps from block to block, names the objects and parameters
 * inside by code point, translates host text through the conversation and dumps the rest in
 * hexadecimal. TraceRow cuts a row at its column ends and passes the pieces to TraceColumn.
 * Lengths found in the data are limited to the bytes at hand, so a short or damaged buffer gives a
 * shorter record, and exceptions end in the trace entry points instead of reaching the traced
 * operation.
 */
#include "drda/DrdaTrace.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "common/DdmCodePoints.h"
#include "drda/AppcConversation.h"
#include "platform/ByteOrder.h"
#include "platform/ByteReader.h"

namespace drda {
namespace {

constexpr std::size_t kNameWidth = 15;

// An unknown code point gives an empty string, never null, because ObjectLabel passes the result
// straight on; the code point itself is still written in hexadecimal beside the blank label.
const char* ObjectName(std::uint16_t cp) {
  switch (cp) {
    case ddm::EXCSAT: return "EXCSAT";
    case ddm::OBJNSPRM: return "OBJNSPRM";
    case ddm::EXCSATRD: return "EXCSATRD";
    case ddm::ACCRDB: return "ACCRDB";
    case ddm::BGNBND: return "BGNBND";
    case ddm::BNDSQLSTT: return "BNDSQLSTT";
    case ddm::CLSQRY: return "CLSQRY";
    case ddm::CNTQRY: return "CNTQRY";
    case ddm::ENDBND: return "ENDBND";
    case ddm::EXCSQLIMM: return "EXCSQLIMM";
    case ddm::EXCSQLSTT: return "EXCSQLSTT";
    case ddm::OPNQRY: return "OPNQRY";
    case ddm::PRPSQLSTT: return "PRPSQLSTT";
    case ddm::RDBCMM: return "RDBCMM";
    case ddm::ACCRDBRM: return "ACCRDBRM";
    case ddm::OPNQRYRM: return "OPNQRYRM";
    case ddm::DSCINVRM: return "DSCINVRM";
    case ddm::ENDQRYRM: return "ENDQRYRM";
    case ddm::ENDUOWRM: return "ENDUOWRM";
    case ddm::SQLERRRM: return "SQLERRRM";
    case ddm::SQLCARD: return "SQLCARD";
    case ddm::SQLDARD: return "SQLDARD";
    case ddm::SQLDTA: return "SQLDTA";
    case ddm::SQLSTT: return "SQLSTT";
    case ddm::QRYDSC: return "QRYDSC";
    case ddm::QRYDTA: return "QRYDTA";
    default: return "";
  }
}

// The trace's own labels of the parameters (some differ from the architecture's names).
const char* ParameterName(std::uint16_t cp) {
  // Unlike ObjectName this returns null for an unknown code point, which ParameterLabel checks
  // before it adds the indent.
  switch (cp) {
    case ddm::TYPDEFNAM: return "TYPDEFNAM";
    case ddm::TYPDEFOVR: return "TYPDEFOVR";
    case ddm::TITLE: return "TITLE";
    case ddm::PRDID: return "PRDID";
    case ddm::SRVCLSNM: return "SRVCLSNM";
    case ddm::SVRCOD: return "SRVCOD";
    case ddm::EXTNAM: return "EXTNAM";
    case ddm::SRVNAM: return "SRVNAM";
    case ddm::PKGDFTCC: return "PKGDFTCC";
    case ddm::CCSIDSBC: return "CCSIDSBC";
    case ddm::USRID: return "USRID";
    case ddm::MGRLVLLS: return "MGRLVLLS";
    case ddm::QRYPRCTYP: return "QRYPRCTYP";
    case ddm::RDBINTTKN: return "RDBINTTKN";
    case ddm::RDBACCCL: return "RDBACCCL";
    case ddm::RDBNAM: return "RDBNAM";
    case ddm::PKGNAMCT: return "PKGNMACT";
    case ddm::PKGNAMCSN: return "PKGNAMCSN";
    case ddm::QRYBLKSZ: return "QRYBLKSIZ";
    case ddm::UOWDSP: return "UOWDSP";
    case ddm::RTNSQLDA: return "RTNSQLDA";
    case ddm::RDBALWUPD: return "RDBALWUPD";
    case ddm::PKGRPLOPT: return "PKGRPLOPT";
    case ddm::BNDCRTCTL: return "BNDCRTCTL";
    case ddm::PKGATHOPT: return "PKGATHOPT";
    case ddm::STTSTRDEL: return "STTSTRDEL";
    case ddm::STTDECDEL: return "STTDECDEL";
    case ddm::STTDATFMT: return "STTDATFMT";
    case ddm::STTTIMFMT: return "STTTIMFMT";
    case ddm::PKGISOLVL: return "PKGISOLVL";
    case ddm::PKGDFTCST: return "PKGDFTCST";
    case ddm::MAXSCTNBR: return "MAXCTNBR";
    case ddm::DFTRDBCOL: return "DFTRDBCOL";
    case ddm::QRYBLKCTL: return "QRYBLKCTL";
    case ddm::CRRTKN: return "CRRTKN";
    case ddm::TRGDFTRT: return "TRGDFTRT";
    default: return nullptr;
  }
}

// Parameters whose value is host text. (The query block size is a number: it is dumped as
// bytes like the other numbers.)
bool IsTextParameter(std::uint16_t cp) {
  switch (cp) {
    case ddm::TYPDEFNAM:
    case ddm::TITLE:
    case ddm::PRDID:
    case ddm::SRVCLSNM:
    case ddm::EXTNAM:
    case ddm::SRVNAM:
    case ddm::USRID:
    case ddm::RDBINTTKN:
    case ddm::RDBNAM:
    case ddm::DFTRDBCOL:
    case ddm::CRRTKN: return true;
    default: return false;
  }
}

// Commands and reply messages, whose data is a list of parameters.
bool HasParameters(std::uint16_t cp) {
  // SQLERRRM is not in the list because Objects gives it to ReplyMessage before asking here. An
  // object that is neither listed nor handled there gets only its name and length line.
  switch (cp) {
    case ddm::EXCSAT:
    case ddm::OBJNSPRM:
    case ddm::EXCSATRD:
    case ddm::ACCRDB:
    case ddm::BGNBND:
    case ddm::BNDSQLSTT:
    case ddm::CLSQRY:
    case ddm::CNTQRY:
    case ddm::ENDBND:
    case ddm::EXCSQLIMM:
    case ddm::EXCSQLSTT:
    case ddm::OPNQRY:
    case ddm::PRPSQLSTT:
    case ddm::RDBCMM:
    case ddm::ACCRDBRM:
    case ddm::OPNQRYRM:
    case ddm::DSCINVRM:
    case ddm::ENDQRYRM:
    case ddm::ENDUOWRM: return true;
    default: return false;
  }
}

std::string ObjectLabel(std::uint16_t cp) { return tracefmt::Padded(ObjectName(cp), kNameWidth); }

// Known names are indented by three spaces so that parameters stand out below their object; an
// unknown one becomes a blank label.
std::string ParameterLabel(std::uint16_t cp) {
  const char* name = ParameterName(cp);
  return tracefmt::Padded(name ? std::string("   ") + name : std::string(), kNameWidth);
}

// "%4s Length:%3d" with the code point in hexadecimal.
std::string CodePointAndLength(std::uint16_t cp, std::uint32_t length) {
  char hex[8], b[48];
  // A 16-bit value takes at most four digits, which fits the buffer. Code point 0x2414 with length
  // 10 gives "2414 Length: 10"; shorter code points are right-aligned.
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(cp));
  std::snprintf(b, sizeof b, "%4s Length:%3u", hex, static_cast<unsigned>(length));
  return b;
}

// Formats on the stack first and on the heap only when needed. A result of 159 characters fits
// with its terminator; one of 160 does not and is formatted a second time. This matters for names
// and labels, whose length comes from the data.
std::string Printf(const char* format, auto... values) {
  char b[160];
  int n = std::snprintf(b, sizeof b, format, values...);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof b) return std::string(b, static_cast<std::size_t>(n));
  // One byte more than the text, since snprintf writes a terminator; pop_back then removes it from
  // the string.
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), format, values...);
  s.pop_back();
  return s;
}

// The walk's reads: every one checked (a read that does not fit throws, and the walk ends where
// the trace catches it); where a value may be cut short, the walk takes what is there.
using CBytes = platform::CByteReader<>;

// Never throws for a short buffer: the caller gets what is left and compares sizes when it has to
// know whether the value was whole.
std::span<const std::uint8_t> TakeUpTo(CBytes& r, std::size_t n) { return r.Bytes(std::min(n, r.Remaining())); }

}  // namespace

// One walk over a buffer, with the conversation that translates its texts.
class CDrdaTrace::CWalk {
 public:
  CWalk(CDrdaTrace& trace, CAppcConversation& conversation) : trace_(trace), conversation_(conversation) {}

  // Goes through the buffer block by block. A block's length field covers its own 6-byte header:
  // with length 26 at offset 0 the body is the 20 bytes from 6 to 25, and the next block starts at
  // 26.
  void Block(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    std::size_t offset = 0;
    while (offset < n) {
      const std::size_t left = n - offset;
      // Needs four bytes before it may look at the third and fourth. A match is not treated as a
      // block header: the whole buffer is dumped and the walk is over.
      if (left >= 4 && data[offset + 2] == 0x24 && data[offset + 3] == 0x08) {
        Write("SQLDARD");
        trace_.WriteHexDump(data);
        return;
      }
      const std::uint32_t length = left >= 2 ? platform::LoadBigEndian16(data.data() + offset) : 0;
      Write("BLOCK LENGTH:       " + std::to_string(length));
      // Shows the four header bytes after the length, or fewer if the buffer stops: with 5 bytes
      // left, 3 are dumped.
      trace_.WriteHexDump(data.subspan(std::min(offset + 2, n), std::min<std::size_t>(4, left > 2 ? left - 2 : 0)));
      // A header cut short, or a length that cannot hold one, ends the walk.
      if (left < 6 || length < 6) break;
      // Ends the body at the buffer's end when the block claims more. The check above guarantees
      // at least 6 bytes, so the subtraction below cannot wrap.
      const std::size_t limit = std::min<std::size_t>(offset + length, n);
      auto body = data.subspan(offset + 6, limit - offset - 6);
      Objects(body);
      // The block runs past the buffer, so no further block can be found. What there is of its
      // body has been walked already.
      if (offset + length > n) {
        if (left > 7) ExtraDump(body);
        break;
      }
      ExtraDump(body);
      offset += length;
    }
    EndLine();
  }

 private:
  static void Write(std::string_view text) { CTraceFile::Write(text); }
  static void EndLine() { CTraceFile::EndLine(); }

  // Host text as ANSI, with control characters shown as dots so that lines stay lines.
  std::string Text(std::span<const std::uint8_t> bytes) {
    std::string s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    try {
      conversation_.ToAnsiInPlace(s.data(), s.size());
    } catch (...) {
      // The conversion works in place and may have changed part of the text before it failed, so
      // the untranslated bytes are copied again.
      s.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    for (char& c : s) {
      // The unsigned copy matters: with a signed char, bytes from 0x80 up would be negative and
      // would all turn into dots.
      auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7F) c = '.';
    }
    return s;
  }

  // The objects of one DSS: the first, and after a QRYDSC the ones that follow it.
  void Objects(std::span<const std::uint8_t> body) {
    std::size_t pos = 0;
    for (;;) {
      const std::size_t available = body.size() - pos;
      // Too short for a length and a code point: the rest is shown as plain bytes.
      if (available < 4) {
        trace_.WriteHexDump(body.subspan(pos));
        return;
      }
      const std::uint16_t length = platform::LoadBigEndian16(body.data() + pos);
      const std::uint16_t cp = platform::LoadBigEndian16(body.data() + pos + 2);
      Write(ObjectLabel(cp));
      Write(CodePointAndLength(cp, length));
      // An object's length includes its own 4 bytes, so a smaller one is wrong; stopping here also
      // keeps the subtraction below from wrapping.
      if (length < 4) {
        EndLine();
        return;
      }
      const std::size_t used = std::min<std::size_t>(length, available);
      auto data = body.subspan(pos + 4, used - 4);
      switch (cp) {
        case ddm::SQLERRRM: ReplyMessage(data); break;
        case ddm::SQLCARD: Sqlca(data); break;
        case ddm::SQLDARD: Sqldard(data); break;
        case ddm::SQLSTT: Statement(data); break;
        case ddm::QRYDSC: trace_.WriteHexDump(data); break;
        default:
          if (HasParameters(cp)) Parameters(data);
          break;
      }
      EndLine();
      // Only a QRYDSC is followed further: if it takes 30 bytes of a 100-byte body, the next
      // object is read at 30. After another object the rest of the body is left alone.
      if (cp != ddm::QRYDSC) return;
      pos += used;
      if (pos >= body.size()) return;
    }
  }

  // The data of a few objects that the object dump does not show.
  void ExtraDump(std::span<const std::uint8_t> body) {
    // Looks only at the first object of the body. Both its length and the body are at least 4 when
    // the dump is reached, so taking off 4 cannot wrap.
    if (body.size() < 4) return;
    const std::uint16_t cp = platform::LoadBigEndian16(body.data() + 2);
    if (cp != ddm::OBJNSPRM && cp != ddm::DSCINVRM && cp != ddm::SQLDTA) return;
    const std::size_t length = platform::LoadBigEndian16(body.data());
    if (length < 4) return;
    trace_.WriteHexDump(body.subspan(4, std::min(length, body.size()) - 4));
  }

  // Walks a list of parameters, each a 2-byte length that counts its own 4 header bytes, a 2-byte
  // code point and the value. A value cut by the end of the data is shown as far as it goes:
  // length 10 with 7 bytes left is written as 7, with 3 bytes of value.
  void Parameters(std::span<const std::uint8_t> data) {
    EndLine();
    CBytes r(data);
    while (r.Has(4)) {
      const std::size_t start = r.Position();
      const std::uint16_t ll = r.BE16();
      const std::uint16_t cp = r.BE16();
      const std::size_t length = std::min<std::size_t>(ll, data.size() - start);
      Write(ParameterLabel(cp));
      Write(CodePointAndLength(cp, static_cast<std::uint32_t>(length)));
      if (ll < 4) {
        EndLine();
        return;  // a length that cannot be right: nothing after it can be found
      }
      auto value = TakeUpTo(r, length - 4);
      // The order decides the format: host text is translated, the two package names are split
      // into their parts, and the others are dumped as bytes.
      if (IsTextParameter(cp)) trace_.WriteEbcdicData(&conversation_, " ", value, false);
      else if (cp == ddm::PKGNAMCT) PackageName(value, false);
      else if (cp == ddm::PKGNAMCSN) PackageName(value, true);
      else trace_.WriteHexDump(value);
      EndLine();
    }
  }

  // The parts in their order, as far as the value holds them.
  void PackageName(std::span<const std::uint8_t> value, bool withSection) {
    CBytes r(value);
    // Writes one fixed-size part, or nothing and returns false if the value is too short for it.
    auto part = [&](std::size_t size, bool newLine, const char* title) {
      if (!r.Has(size)) return false;
      if (newLine) EndLine();
      Write(title + Text(TakeUpTo(r, size)));
      return true;
    };
    // The && chain keeps the parts in step with the reader: the first missing part stops the rest.
    // The fixed parts take 62 bytes, and the section number, read only for PKGNAMCSN, two more.
    if (part(18, true, "       RDBNAME : ") && part(18, true, "       COLLID  : ") &&
        part(18, false, " PACKAGE    : ") && part(8, true, "       CONS TKN: ") && withSection && r.Has(2))
      Write("           SECTION NUM: " + std::to_string(r.BE16()));
    EndLine();
  }

  // Same walk as Parameters, but only the severity code is shown with its value; the other
  // parameters get a line with label and length.
  void ReplyMessage(std::span<const std::uint8_t> data) {
    CBytes r(data);
    while (r.Has(4)) {
      const std::size_t start = r.Position();
      const std::uint16_t ll = r.BE16();
      const std::uint16_t cp = r.BE16();
      const std::size_t length = std::min<std::size_t>(ll, data.size() - start);
      EndLine();
      Write(ParameterLabel(cp));
      Write(CodePointAndLength(cp, static_cast<std::uint32_t>(length)));
      if (ll < 4) break;
      // Taking the value from the outer reader moves it to the next parameter even when the value
      // is not looked at.
      CBytes value(TakeUpTo(r, length - 4));
      if (cp == ddm::SVRCOD && value.Has(2)) Write(" Severity Code: " + std::to_string(value.BE16()));
    }
    EndLine();
  }

  // Writes the SQLCA at the start of the data; false when it is cut short (nothing after it
  // can be found then). `r` is left behind the SQLCA.
  bool Sqlca(CBytes& r) {
    if (!r.Has(1)) return false;
    // A first byte of 0xFF is an SQLCA without content; it takes one byte and counts as complete,
    // so the caller can go on reading behind it.
    if (r.U8() == 0xFF) {
      Write(" Comm.Area OK");
      EndLine();
      return true;
    }
    bool complete = false;
    // The three fixed fields are tested together, 17 bytes in all, so a partly received group is
    // not shown.
    if (r.Has(4 + 5 + 8)) {
      EndLine();
      Write("   SQLCODE          " + std::to_string(static_cast<std::int32_t>(r.BE32())));
      Write("     SQLSTATE " + Text(TakeUpTo(r, 5)));
      Write("     SQLERRPROC " + Text(TakeUpTo(r, 8)));
      // This byte says whether the extended part follows. 0xFF means it does not, and the SQLCA is
      // complete here; otherwise the byte is used up and the server name comes next.
      if (r.Has(1) && r.U8() == 0xFF) {
        complete = true;
      } else if (r.Has(18)) {
        EndLine();
        Write("   SQLRDBNAME       " + Text(TakeUpTo(r, 18)));
        if (r.Has(6 * 4)) {
          std::int32_t errd[6];
          for (auto& e : errd) e = static_cast<std::int32_t>(r.BE32());
          Write(Printf("  SQLErrDx  %d,%d,%d,%d,%d,%d", errd[0], errd[1], errd[2], errd[3], errd[4], errd[5]));
          if (r.Has(11 + 2)) {
            TakeUpTo(r, 11);  // the warnings are not shown
            std::uint16_t mixedLength = r.BE16();
            auto mixed = TakeUpTo(r, mixedLength);
            // The second length is found only behind the whole first text. Here too the
            // single-byte text is preferred, and the SQLCA is complete only if both texts were
            // there in full. With both texts empty, it takes 76 bytes from its first indicator
            // byte.
            if (mixed.size() == mixedLength && r.Has(2)) {
              std::uint16_t singleLength = r.BE16();
              auto single = TakeUpTo(r, singleLength);
              complete = single.size() == singleLength;
              EndLine();
              Write("   SQLERRMSG        " + Text(singleLength > 0 ? single : mixed));
            }
          }
        }
      }
    }
    EndLine();
    return complete;
  }

  void Sqlca(std::span<const std::uint8_t> data) {
    CBytes r(data);
    // The result is not needed, because nothing is read behind the SQLCA of a SQLCARD.
    Sqlca(r);
  }

  // A VCM/VCS pair: the single-byte text when there is one, else the mixed one.
  bool Varying(CBytes& r, std::string& text) {
    // Returns false as soon as a part is missing and leaves text untouched, so the caller's string
    // stays empty. A pair with m = 0 and s = 3 takes 7 bytes: two lengths and three characters.
    if (!r.Has(2)) return false;
    std::uint16_t m = r.BE16();
    auto mixed = TakeUpTo(r, m);
    if (mixed.size() != m || !r.Has(2)) return false;
    std::uint16_t s = r.BE16();
    auto single = TakeUpTo(r, s);
    if (single.size() != s) return false;
    text = Text(s > 0 ? single : mixed);
    return true;
  }

  void Sqldard(std::span<const std::uint8_t> data) {
    CBytes r(data);
    // The column count lies directly behind the SQLCA, so without a complete SQLCA its place is
    // unknown and the walk stops.
    if (!Sqlca(r) || !r.Has(2)) return;
    const std::uint16_t count = r.BE16();
    EndLine();
    Write("   SQLDARD          Numero Colonne: " + std::to_string(count));
    // The fixed part of a column is 12 bytes: 2 + 2 + 4 + 2 + 2. The count comes from the data,
    // and the Has test ends the loop when fewer columns arrived. The unsigned index can pass even
    // a count of 65535.
    for (unsigned i = 1; i <= count && r.Has(12); ++i) {
      const auto precision = static_cast<std::int16_t>(r.BE16());
      const auto scale = static_cast<std::int16_t>(r.BE16());
      std::int32_t length = static_cast<std::int32_t>(r.BE32());
      const auto type = static_cast<std::int16_t>(r.BE16());
      const std::uint16_t ccsid = r.BE16();
      // For these types the length shown is worked out from the precision, not taken from the
      // field: precision 15 gives 15 / 2 + 1 = 8 for 484 and 485, and 15 for 488 and 489.
      if (type == 484 || type == 485) length = precision / 2 + 1;
      else if (type == 488 || type == 489) length = precision;
      EndLine();
      Write(Printf("   Col: %2u Prec.: %3d Scale: %3d Length: %4d Type: %3d CCsid: %3u", i, precision, scale, length,
                   type, static_cast<unsigned>(ccsid)));
      std::string name, label, comment;
      // The reads must keep this order, and && stops at the first one cut short. The texts read
      // before that are still written below.
      bool whole = Varying(r, name) && Varying(r, label) && Varying(r, comment);
      if (!name.empty()) {
        EndLine();
        Write(Printf("       Name: %12s", name.c_str()));
      }
      if (!label.empty()) Write(Printf(" Label: %20s", label.c_str()));
      if (!comment.empty()) Write(" Commenti: " + comment);
      // The next column starts behind the comment, so it cannot be found when one of the texts was
      // cut.
      if (!whole) break;
    }
    EndLine();
  }

  void Statement(std::span<const std::uint8_t> data) {
    // Four bytes or fewer leave room for the length field at most, so there is no text to show.
    if (data.size() <= 4) return;
    CBytes r(data);
    const std::uint32_t length = r.BE32();
    EndLine();
    // A length larger than the data is not an error: the text is written as far as it was
    // received.
    Write("                    " + Text(TakeUpTo(r, length)));
    EndLine();
  }

  CDrdaTrace& trace_;
  CAppcConversation& conversation_;
};

void CDrdaTrace::TraceBlock(std::string_view label, CAppcConversation& conversation,
                            std::span<const std::uint8_t> data) {
  try {
    // The conversation's tables are at hand before the block begins: fetching them for the first
    // time writes their own trace records.
    try {
      char none = 0;
      // The call converts no characters and serves only to load the tables. If it fails, the block
      // is still traced, and Text falls back to untranslated bytes when its own conversion fails
      // too.
      conversation.ToAnsiInPlace(&none, 0);
    } catch (...) {
    }
    CTraceBlock block;
    if (!IsOpen()) return;
    Write(label);
    Write(" - DRDA BLOCK \r\n");
    // The walk lives only for this statement and refers to this trace and the conversation without
    // owning them.
    CWalk(*this, conversation).Block(data);
  } catch (...) {
    // The traced operation goes on whatever the trace met.
  }
}

void CDrdaTrace::TraceRow(std::span<const CDrdaColumn> columns, std::span<const std::uint16_t> ends,
                          std::span<const std::uint8_t> row) {
  try {
    CTraceBlock block;
    if (!IsOpen()) return;
    const std::size_t n = columns.size();
    // There is one offset more than there are columns, as column k runs from ends[k] to ends[k +
    // 1]. Ends of 0, 5, 12 give bytes 0 to 4 for the first column and 5 to 11 for the second.
    if (ends.size() < n + 1) return;
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t begin = ends[k];
      const std::size_t end = ends[k + 1];
      // Offsets that run backwards or past the row would make subspan invalid; the columns already
      // written stay in the trace.
      if (end < begin || end > row.size()) return;
      // TraceColumn opens a CTraceBlock of its own while this one is still held, so that type has
      // to allow nesting.
      TraceColumn(columns[k], static_cast<unsigned>(k + 1), row.subspan(begin, end - begin));
    }
  } catch (...) {
  }
}

// Reads a value in the order in which the row stores it: the null indicator if the column is
// nullable, a 2-byte length if it is varying, then the data. For a nullable varying column, 00 00
// 03 followed by three bytes is written as size 3 with those three bytes dumped.
void CDrdaTrace::TraceColumn(const CDrdaColumn& column, unsigned number, std::span<const std::uint8_t> value) {
  try {
    CTraceBlock block;
    if (!IsOpen()) return;
    CBytes r(value);
    const std::string head = "Column Number: " + std::to_string(number) + " - ";
    if (column.nullable) {
      if (r.Has(1) && r.U8() == 0xFF) {
        Write(head + "NULL VALUE");
        EndLine();
        return;
      }
    }
    std::size_t size = 0;
    if (column.varying) {
      size = r.Has(2) ? r.BE16() : 0;
      Write(head + "VAR LEN Size: " + std::to_string(size));
    } else {
      // A negative or zero column length becomes 0, since the cast to an unsigned size would turn
      // a negative one into a huge number.
      size = column.length > 0 ? static_cast<std::size_t>(column.length) : 0;
      Write(head + "Size: " + std::to_string(size));
    }
    // The size written above is the declared one; the dump holds fewer bytes when the value is
    // shorter.
    WriteHexDump(TakeUpTo(r, size));
  } catch (...) {
  }
}

}  // namespace drda
