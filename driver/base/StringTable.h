// The driver's string table: SQLSTATEs and messages loaded by number.
#pragma once

#include <string_view>

namespace strings {

// The text of a string id; empty for an id the table does not hold (and for 601 and 635).
std::string_view Load(int id);

// SQLSTATE ids.
inline constexpr int kNoState = 601;
// Each number has to match the entry in the table that holds the SQLSTATE of the same name, here
// 603 for "07001". The build checks only the order of the table, so a wrong number here would
// quietly load another text or an empty one.
inline constexpr int kState07001 = 603;
inline constexpr int kState07006 = 604;
inline constexpr int kState08002 = 605;
inline constexpr int kState08003 = 606;
inline constexpr int kState08004 = 607;
inline constexpr int kStateS1000 = 608;
// Posted by CParamBinding::AppendData when memory for a further piece runs out; the pieces
// received before stay held.
inline constexpr int kStateS1001 = 609;
inline constexpr int kStateS1002 = 610;
inline constexpr int kStateS1003 = 611;
inline constexpr int kStateS1004 = 612;
inline constexpr int kStateS1009 = 613;
inline constexpr int kStateS1010 = 614;
inline constexpr int kStateS1012 = 615;
inline constexpr int kStateS1015 = 616;
inline constexpr int kStateS1090 = 617;
inline constexpr int kStateS1093 = 618;
inline constexpr int kStateS1094 = 619;
inline constexpr int kStateS1095 = 620;
inline constexpr int kStateS1096 = 621;
inline constexpr int kStateS1107 = 622;
inline constexpr int kStateS1110 = 624;
inline constexpr int kStateS1C00 = 625;
inline constexpr int kStateS1DE0 = 626;
// CParamBinding::PutFixedData answers a second value for the same execution with this state.
inline constexpr int kState22003 = 627;
inline constexpr int kState24000 = 628;
inline constexpr int kState28000 = 629;
inline constexpr int kState34000 = 630;
inline constexpr int kState37000 = 631;
inline constexpr int kState3C000 = 632;
inline constexpr int kStateIM009 = 634;
// Its number lies among the message ids, away from the other class 22 states, so the kind of a
// text cannot be told from its range.
inline constexpr int kState22001 = 676;
inline constexpr int kState01S00 = 700;
inline constexpr int kStateS1106 = 704;
inline constexpr int kStateS1109 = 706;
inline constexpr int kState01000 = 710;
inline constexpr int kStateS1091 = 825;
inline constexpr int kStateS1092 = 826;
// This state and the next are numbered alternately with their messages: 850 and 852 are states,
// 851 and 853 are texts.
inline constexpr int kState22005 = 850;
inline constexpr int kState22008 = 852;

// Message ids.
inline constexpr int kNoMessage = 635;
// The bracketed driver prefix is already part of this text and of the other full messages in this
// group, so code that posts them by id adds none.
inline constexpr int kMsgWrongNumberOfParameters = 636;
inline constexpr int kMsgRestrictedDataType = 637;
inline constexpr int kMsgConnectionInUse = 638;
inline constexpr int kMsgConnectionNotOpen = 639;
inline constexpr int kMsgGenericError = 641;
inline constexpr int kMsgGeneralError = 642;
inline constexpr int kMsgMemoryAllocationFailure = 643;
inline constexpr int kMsgInvalidColumnNumber = 644;
inline constexpr int kMsgDataTruncated = 645;
// Goes with S1009 when a parameter's data pointer is null although its length is not zero.
inline constexpr int kMsgInvalidArgumentValue = 647;
inline constexpr int kMsgFunctionSequenceError = 648;
inline constexpr int kMsgInvalidTransactionCode = 649;
inline constexpr int kMsgNoCursorName = 650;
// Goes with S1090 for a negative length that is neither SQL_NTS nor SQL_NULL_DATA.
inline constexpr int kMsgInvalidStringLength = 651;
inline constexpr int kMsgInvalidParameterNumber = 652;
inline constexpr int kMsgRowValueOutOfRange = 653;
inline constexpr int kMsgInvalidDriverCompletion = 655;
inline constexpr int kMsgInvalidScale = 656;
inline constexpr int kMsgFunctionTypeOutOfRange = 657;
inline constexpr int kMsgInformationTypeOutOfRange = 658;
inline constexpr int kMsgInvalidCursorName = 659;
inline constexpr int kMsgSyntaxError = 660;
inline constexpr int kMsgInvalidCursorState = 661;
inline constexpr int kMsgInvalidAuthorization = 662;
inline constexpr int kMsgOptionTypeOutOfRange = 663;
inline constexpr int kMsgNoDataAtExecPending = 664;
inline constexpr int kMsgNumericOutOfRange = 665;
inline constexpr int kMsgDuplicateCursorName = 666;
inline constexpr int kMsgProgramTypeOutOfRange = 667;
inline constexpr int kMsgSqlTypeOutOfRange = 668;
inline constexpr int kMsgUnableToLoadTranslationDll = 669;
inline constexpr int kMsgDriverNotCapable = 671;
inline constexpr int kMsgGetInfoObjectMissing = 672;
// The text is only a bracketed tag, not a message, so it says nothing useful unless other text
// follows it. The same holds for the other kMsgPrefix ids.
inline constexpr int kMsgPrefixSql400 = 673;
inline constexpr int kMsgPrefixPcSupport = 674;
// Used with 22001 when data sent at execution is refused for its length; nothing is cut off and
// stored in that case.
inline constexpr int kMsgStringRightTruncation = 675;
inline constexpr int kMsgPrefixTransfer = 691;
inline constexpr int kMsgPrefixRouter = 692;
inline constexpr int kMsgInvalidConnectionAttribute = 701;
inline constexpr int kMsgFetchTypeOutOfRange = 705;
inline constexpr int kMsgInvalidCursorPosition = 707;
inline constexpr int kMsgReadOnlyDriver = 810;
inline constexpr int kMsgNoDownloadInRemoteMode = 823;
inline constexpr int kMsgTranslationError = 824;
inline constexpr int kMsgDescriptorTypeOutOfRange = 827;
inline constexpr int kMsgPrefixDrda = 828;
inline constexpr int kMsgErrorInAssignment = 851;
inline constexpr int kMsgDatetimeFieldOverflow = 853;

// The connect dialog's boxes and the remote-SQL wording of a failed connect.
inline constexpr int kConnectDialogErrorCaption = 688;
// The dialog texts carry no bracketed prefix, unlike the diagnostics above.
inline constexpr int kMsgUserIdMissing = 689;
inline constexpr int kMsgDatabaseNameMissing = 690;
inline constexpr int kRemoteSqlInvalidConnect = 693;
// This text and the ones up to 699 contain a carriage return and line feed in mid-sentence, so
// code that shows or compares them must expect two lines.
inline constexpr int kRemoteSqlAppcError = 694;
inline constexpr int kRemoteSqlPasswordWithoutUser = 695;
// The limit of 10 characters is written out in this text and the next, so a change of the limit
// has to be made there too.
inline constexpr int kRemoteSqlUserIdTooLong = 696;
inline constexpr int kRemoteSqlPasswordTooLong = 697;
inline constexpr int kRemoteSqlRejected = 698;
inline constexpr int kRemoteSqlInvalidCharacters = 699;

// SQLBrowseConnect's texts.
inline constexpr int kBrowseAsk = 800;
// The keyword texts include the equals sign, so a value can follow directly: "DSN=" and then the
// name.
inline constexpr int kKeywordDsn = 801;
inline constexpr int kKeywordUid = 802;
inline constexpr int kKeywordPwd = 803;
inline constexpr int kKeywordDsq = 804;
inline constexpr int kKeywordDatabase = 805;
// The browse texts put a readable label between keyword and equals sign, as in "DSN:DataSource=".
// Followed by the kBrowseAsk text "?;", that gives "DSN:DataSource=?;", the form in which
// SQLBrowseConnect asks for a value.
inline constexpr int kBrowseDsn = 806;
inline constexpr int kBrowseUid = 807;
inline constexpr int kBrowsePwd = 808;

}  // namespace strings
