/*
 * Holds the driver's fixed texts in one constant array and finds them by binary search on their
 * number. The search depends on the order of the array, so a compile-time check walks the entries
 * and stops the build when one is out of place. SQLSTATEs, messages, message prefixes and
 * connection keywords share a single range of numbers, and nothing in an entry tells which kind it
 * is. The caller has to know that from the constant it passes. The table is never written, so
 * lookups need no initialization and no lock.
 */
#include "driver/base/StringTable.h"

#include <algorithm>
#include <array>
#include <utility>

namespace strings {
namespace {

// The view refers to a string literal, which lives as long as the program, so a text from the
// table can be kept without copying it.
struct Entry {
  int id;
  std::string_view text;
};

// Sorted by id.
constexpr Entry kTable[] = {
    {603, "07001"},
    {604, "07006"},
    {605, "08002"},
    {606, "08003"},
    {607, "08004"},
    {608, "S1000"},
    {609, "S1001"},
    {610, "S1002"},
    {611, "S1003"},
    {612, "S1004"},
    {613, "S1009"},
    {614, "S1010"},
    {615, "S1012"},
    {616, "S1015"},
    {617, "S1090"},
    {618, "S1093"},
    {619, "S1094"},
    {620, "S1095"},
    {621, "S1096"},
    {622, "S1107"},
    {624, "S1110"},
    {625, "S1C00"},
    {626, "S1DE0"},
    {627, "22003"},
    {628, "24000"},
    {629, "28000"},
    {630, "34000"},
    {631, "37000"},
    {632, "3C000"},
    {634, "IM009"},
    {636, "[Dorvane][DV/DVODBC] Wrong number of parameters"},
    {637, "[Dorvane][DV/DVODBC] Restricted data type attribute violation"},
    {638, "[Dorvane][DV/DVODBC] Connection in use"},
    {639, "[Dorvane][DV/DVODBC] Connection not open"},
    {641, "[Dorvane][DV/DVODBC] Generic Error"},
    {642, "[Dorvane][DV/DVODBC] General Error"},
    {643, "[Dorvane][DV/DVODBC] Memory Allocation Failure"},
    {644, "[Dorvane][DV/DVODBC] Invalid column number"},
    {645, "[Dorvane][DV/DVODBC] Data truncated"},
    {647, "[Dorvane][DV/DVODBC] Invalid Argument Value"},
    {648, "[Dorvane][DV/DVODBC] Function Sequence Error"},
    {649, "[Dorvane][DV/DVODBC] Invalid transaction operation code"},
    {650, "[Dorvane][DV/DVODBC] No cursor name available"},
    {651, "[Dorvane][DV/DVODBC] Invalid string or buffer length"},
    {652, "[Dorvane][DV/DVODBC] Invalid parameter number"},
    {653, "[Dorvane][DV/DVODBC] Row value out of range"},
    {655, "[Dorvane][DV/DVODBC] Invalid driver completion"},
    {656, "[Dorvane][DV/DVODBC] Invalid scale value"},
    {657, "[Dorvane][DV/DVODBC] Function type out of range"},
    {658, "[Dorvane][DV/DVODBC] Information type out of range"},
    {659, "[Dorvane][DV/DVODBC] Invalid cursor name"},
    {660, "[Dorvane][DV/DVODBC] Syntax error or access violation"},
    {661, "[Dorvane][DV/DVODBC] Invalid cursor state"},
    {662, "[Dorvane][DV/DVODBC] Invalid authorization specification"},
    {663, "[Dorvane][DV/DVODBC] Option type out of range"},
    {664, "[Dorvane][DV/DVODBC] No data at execution values pending"},
    {665, "[Dorvane][DV/DVODBC] Numeric value out of range"},
    {666, "[Dorvane][DV/DVODBC] Duplicate cursor name"},
    {667, "[Dorvane][DV/DVODBC] Program type out of range"},
    {668, "[Dorvane][DV/DVODBC] SQL data type out of range"},
    {669, "[Dorvane][DV/DVODBC] Unable to load translation DLL"},
    {671, "[Dorvane][DV/DVODBC] Driver not capable"},
    {672, "[Dorvane][DV/DVODBC] Driver Error: GetInfo OBject is missing"},
    {673, "[Dorvane][DV/DVODBC][SQL/400]"},
    {674, "[PC Support Error]"},
    {675, "[Dorvane][DV/DVODBC] String data right truncation"},
    {676, "22001"},
    {688, "Tessen Velqor Error"},
    {689, "Connection Failed: User ID Missing!"},
    {690, "Connection Failed: Database Name Missing!"},
    {691, "[Dorvane][DV/DVODBC][Carrex/400]"},
    {692, "[Dorvane Router Error]"},
    {693, "Invalid connect statement"},
    {694, "An APPC error was detected while\r\n establishing the connection (check the Buffer Size)"},
    {695, "No user ID specified, but a password\r\n was specified"},
    {696, "User ID exceeds maximum length \r\nof 10 characters"},
    {697, "Password exceeds maximum length\r\n of 10 characters"},
    {698, "User ID and password combination\r\n rejected by the host system"},
    {699, "User ID or password contains\r\n invalid characters"},
    {700, "01S00"},
    {701, "[Dorvane][DV/DVODBC] Invalid connection string attribute"},
    {704, "S1106"},
    {705, "[Dorvane][DV/DVODBC] Fetch type out of range"},
    {706, "S1109"},
    {707, "[Dorvane][DV/DVODBC] Invalid cursor position"},
    {710, "01000"},
    {800, "?;"},
    {801, "DSN="},
    {802, "UID="},
    {803, "PWD="},
    {804, "DSQ="},
    {805, "DATABASE="},
    {806, "DSN:DataSource="},
    {807, "UID:UserID="},
    {808, "PWD:Password="},
    {810, "[Dorvane][DV/DVODBC]  Error: Read-Only Driver"},
    {823, "[Dorvane][DV/DVODBC] No Download calls permitted in Remote mode"},
    {824, "[Dorvane][DV/DVODBC] Error during VXR to SQL translation"},
    {825, "S1091"},
    {826, "S1092"},
    {827, "[Dorvane][DV/ODBC] Descriptor type out of range"},
    {828, "[DRDA Error]"},
    // Value conversion failures that the original table has no entry for.
    {850, "22005"},
    {851, "[Dorvane][DV/DVODBC] Error in assignment"},
    {852, "22008"},
    {853, "[Dorvane][DV/DVODBC] Datetime field overflow"},
};

// Compares each entry with the one before it. Equal ids fail as well as descending ones, so a
// number entered twice is caught here instead of hiding one of its two texts. Gaps are allowed:
// 622 followed by 624 passes.
constexpr bool Sorted() {
  for (std::size_t i = 1; i < std::size(kTable); ++i)
    if (kTable[i - 1].id >= kTable[i].id) return false;
  return true;
}
// A new entry therefore goes in at its numeric place, not at the end of the group it belongs to by
// meaning.
static_assert(Sorted(), "string table must be sorted by id");

}  // namespace

// An unknown id is not reported as an error. The empty view it gives has a null data pointer, so a
// caller that hands the text to a C function has to check for emptiness first.
std::string_view Load(int id) {
  // Finds the first entry whose id is not below the one asked for, which need not be the same id:
  // 635 has no entry, so the search stops at 636.
  auto it = std::lower_bound(std::begin(kTable), std::end(kTable), id, [](const Entry& e, int v) { return e.id < v; });
  // The end test has to come first, since an id above 853 leaves the iterator past the last entry,
  // where it must not be read. The id comparison then turns a near hit, such as 636 for 635, into
  // the empty text.
  return it != std::end(kTable) && it->id == id ? it->text : std::string_view();
}

}  // namespace strings
