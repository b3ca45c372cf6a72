// DDM code points of the DRDA exchange, named once for the DRDA library and the test host.
// Values and names are those of the DDM architecture.
#pragma once

#include <cstdint>

namespace ddm {

using CodePoint = std::uint16_t;

// Commands.
inline constexpr CodePoint EXCSAT = 0x1041;
// DDM sends a code point as two bytes, high byte first, so a little-endian host has to swap them:
// ACCRDB 0x2001 goes out as 20 01. The constants share one integer type, so the compiler does not
// notice a reply or a parameter passed where a command belongs.
inline constexpr CodePoint ACCRDB = 0x2001;
// A package is bound as a bracket: BGNBND opens it, BNDSQLSTT adds one statement at a time, and
// ENDBND closes it.
inline constexpr CodePoint BGNBND = 0x2002;
inline constexpr CodePoint BNDSQLSTT = 0x2004;
inline constexpr CodePoint CLSQRY = 0x2005;
inline constexpr CodePoint CNTQRY = 0x2006;
inline constexpr CodePoint ENDBND = 0x2009;
inline constexpr CodePoint EXCSQLIMM = 0x200A;
inline constexpr CodePoint EXCSQLSTT = 0x200B;
inline constexpr CodePoint OPNQRY = 0x200C;
inline constexpr CodePoint PRPSQLSTT = 0x200D;
inline constexpr CodePoint RDBCMM = 0x200E;
inline constexpr CodePoint RDBRLLBCK = 0x200F;

// Reply messages.
inline constexpr CodePoint MGRLVLRM = 0x1210;
inline constexpr CodePoint AGNPRMRM = 0x1232;
inline constexpr CodePoint RSCLMTRM = 0x1233;
inline constexpr CodePoint PRCCNVRM = 0x1245;
inline constexpr CodePoint SYNTAXRM = 0x124C;
inline constexpr CodePoint CMDNSPRM = 0x1250;
inline constexpr CodePoint PRMNSPRM = 0x1251;
inline constexpr CodePoint VALNSPRM = 0x1252;
inline constexpr CodePoint OBJNSPRM = 0x1253;
inline constexpr CodePoint CMDCHKRM = 0x1254;
// EXCSATRD lies outside the 0x12xx and 0x22xx runs of the other replies and right before CMNAPPC
// 0x1444, so a test on the high byte would mix replies with parameters.
inline constexpr CodePoint EXCSATRD = 0x1443;
inline constexpr CodePoint ACCRDBRM = 0x2201;
inline constexpr CodePoint QRYNOPRM = 0x2202;
inline constexpr CodePoint RDBNACRM = 0x2204;
inline constexpr CodePoint OPNQRYRM = 0x2205;
inline constexpr CodePoint PKGBNARM = 0x2206;
inline constexpr CodePoint RDBACCRM = 0x2207;
inline constexpr CodePoint BGNBNDRM = 0x2208;
inline constexpr CodePoint PKGBPARM = 0x2209;
inline constexpr CodePoint DSCINVRM = 0x220A;
// ENDQRYRM says that the host has already ended the query, so no CLSQRY is due for it.
inline constexpr CodePoint ENDQRYRM = 0x220B;
// ENDUOWRM answers RDBCMM and RDBRLLBCK alike; its UOWDSP tells which outcome the unit of work
// had.
inline constexpr CodePoint ENDUOWRM = 0x220C;
inline constexpr CodePoint ABNUOWRM = 0x220D;
inline constexpr CodePoint DTAMCHRM = 0x220E;
inline constexpr CodePoint QRYPOPRM = 0x220F;
inline constexpr CodePoint RDBNFNRM = 0x2211;
inline constexpr CodePoint OPNQFLRM = 0x2212;
inline constexpr CodePoint SQLERRRM = 0x2213;

// Objects.
inline constexpr CodePoint SQLCARD = 0x2408;
inline constexpr CodePoint SQLDARD = 0x2411;
inline constexpr CodePoint SQLDTA = 0x2412;
inline constexpr CodePoint SQLSTT = 0x2414;
inline constexpr CodePoint SQLCINRD = 0x240B;
// QRYDSC describes the layout of the rows in QRYDTA, so a reader has to keep it for as long as
// data of the same query arrives.
inline constexpr CodePoint QRYDSC = 0x241A;
inline constexpr CodePoint QRYDTA = 0x241B;

// Parameters.
inline constexpr CodePoint FDODSC = 0x0010;
inline constexpr CodePoint TYPDEFNAM = 0x002F;
inline constexpr CodePoint TYPDEFOVR = 0x0035;
inline constexpr CodePoint TITLE = 0x0045;
inline constexpr CodePoint CODPNT = 0x000C;
inline constexpr CodePoint PRDID = 0x112E;
inline constexpr CodePoint SRVCLSNM = 0x1147;
inline constexpr CodePoint SVRCOD = 0x1149;
inline constexpr CodePoint SRVDGN = 0x1153;
inline constexpr CodePoint SRVRLSLV = 0x115A;
inline constexpr CodePoint EXTNAM = 0x115E;
inline constexpr CodePoint SRVNAM = 0x116D;
inline constexpr CodePoint PKGDFTCC = 0x119A;
inline constexpr CodePoint CCSIDSBC = 0x119C;
inline constexpr CodePoint USRID = 0x11A0;
inline constexpr CodePoint AGENT = 0x1403;
// The value of MGRLVLLS is a run of 4-byte entries, each a manager code point and a 16-bit level,
// without inner lengths: 28 bytes hold 7 managers. AGENT and CMNAPPC, listed beside it, also serve
// as manager code points there.
inline constexpr CodePoint MGRLVLLS = 0x1404;
inline constexpr CodePoint CMNAPPC = 0x1444;
inline constexpr CodePoint FDODTA = 0x147A;
inline constexpr CodePoint QRYPRCTYP = 0x2102;
inline constexpr CodePoint RDBINTTKN = 0x2103;
inline constexpr CodePoint PKGNAM = 0x210A;
inline constexpr CodePoint RDBACCCL = 0x210F;
inline constexpr CodePoint RDBNAM = 0x2110;
inline constexpr CodePoint PKGNAMCT = 0x2112;
inline constexpr CodePoint PKGNAMCSN = 0x2113;
inline constexpr CodePoint QRYBLKSZ = 0x2114;
inline constexpr CodePoint UOWDSP = 0x2115;
inline constexpr CodePoint RTNSQLDA = 0x2116;
inline constexpr CodePoint RDBALWUPD = 0x211A;
inline constexpr CodePoint PKGRPLOPT = 0x211C;
inline constexpr CodePoint BNDCRTCTL = 0x211D;
inline constexpr CodePoint PKGATHOPT = 0x211E;
inline constexpr CodePoint STTSTRDEL = 0x2120;
inline constexpr CodePoint STTDECDEL = 0x2121;
inline constexpr CodePoint STTDATFMT = 0x2122;
inline constexpr CodePoint STTTIMFMT = 0x2123;
inline constexpr CodePoint PKGISOLVL = 0x2124;
inline constexpr CodePoint PKGDFTCST = 0x2125;
inline constexpr CodePoint MAXSCTNBR = 0x2127;
inline constexpr CodePoint DFTRDBCOL = 0x2128;
inline constexpr CodePoint QRYBLKCTL = 0x2132;
inline constexpr CodePoint CRRTKN = 0x2135;
inline constexpr CodePoint TRGDFTRT = 0x213B;

// Manager code points inside MGRLVLLS.
inline constexpr CodePoint SQLAM = 0x2407;
inline constexpr CodePoint RDB = 0x240F;
inline constexpr CodePoint SECMGR = 0x1440;
inline constexpr CodePoint CMNSYNCPT = 0x147C;
inline constexpr CodePoint CCSIDMGR = 0x14CC;

// Parameter values.
inline constexpr CodePoint ISOLVLALL = 0x2443;
// The numbers run from ISOLVLCHG 0x2441 to ISOLVLNC 0x2445 and are no scale of strictness, so
// compare them for equality, not with < or >.
inline constexpr CodePoint ISOLVLCHG = 0x2441;
inline constexpr CodePoint ISOLVLCS = 0x2442;
inline constexpr CodePoint ISOLVLRR = 0x2444;
inline constexpr CodePoint ISOLVLNC = 0x2445;
inline constexpr CodePoint DECDELPRD = 0x243C;
inline constexpr CodePoint STRDELAP = 0x2426;
inline constexpr CodePoint ISODATFMT = 0x2429;
inline constexpr CodePoint ISOTIMFMT = 0x242E;
inline constexpr CodePoint BNDNERALW = 0x2422;  // BNDCRTCTL: create the package even with errors
inline constexpr CodePoint PKGATHKP = 0x2425;   // PKGATHOPT: keep existing authorisations
inline constexpr CodePoint PKGRPLALW = 0x241F;  // PKGRPLOPT: replacing the package is allowed
inline constexpr CodePoint LMTBLKPRC = 0x2417;  // QRYBLKCTL: limited block protocol
// Values of RDBALWUPD and TRGDFTRT (EBCDIC '1' and '0') and RTNSQLDA.
inline constexpr std::uint8_t kTrue = 0xF1;
// kFalse is not zero, so a received byte has to be compared with kTrue or kFalse; tested as a
// bool, 0xF0 would count as true. Both are single bytes, unlike the two-byte code points.
inline constexpr std::uint8_t kFalse = 0xF0;
// Severity codes (SVRCOD).
inline constexpr std::uint16_t SVRCOD_WARNING = 4;
// SVRCOD, 0x1149, is the code point; these are numbers that its two-byte value takes. They grow
// with severity, so an ordered test such as >= SVRCOD_ERROR works.
inline constexpr std::uint16_t SVRCOD_ERROR = 8;

// Used by the test host
inline constexpr CodePoint SYNERRCD = 0x114A;
inline constexpr CodePoint PRCCNVCD = 0x113F;
inline constexpr CodePoint SPVNAM = 0x115D;
inline constexpr CodePoint VRSNAM = 0x1144;
inline constexpr CodePoint CCSIDDBC = 0x119D;
inline constexpr CodePoint CCSIDMBC = 0x119E;
inline constexpr CodePoint PRDDTA = 0x2104;
inline constexpr CodePoint RDBCMTOK = 0x2105;
inline constexpr CodePoint DECPRC = 0x2106;
inline constexpr CodePoint OUTEXP = 0x2111;
inline constexpr CodePoint SQLSTTNBR = 0x2117;
inline constexpr CodePoint BNDCHKEXS = 0x211B;
inline constexpr CodePoint RDBRLSOPT = 0x2129;
inline constexpr CodePoint BNDEXPOPT = 0x2130;
inline constexpr CodePoint PKGOWNID = 0x2131;
inline constexpr CodePoint NBRROW = 0x213A;
inline constexpr CodePoint MAXBLKEXT = 0x2141;
inline constexpr CodePoint TYPSQLDA = 0x2146;
inline constexpr CodePoint QRYROWSET = 0x2156;
inline constexpr CodePoint QRYINSID = 0x215B;
// No code point value occurs twice in this header, so one switch may list constants of several
// groups; a duplicate would stop such a switch from compiling.
inline constexpr CodePoint SQLATTR = 0x2450;

}  // namespace ddm
