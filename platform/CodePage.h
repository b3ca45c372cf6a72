// Single-byte code-page tables. ANSI is Windows-1252 and OEM is code page 850, as the driver's
// AnsiToOem/OemToAnsi expect; the tables are built once from iconv.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

using ByteTable = std::array<std::uint8_t, 256>;

inline constexpr const char* kAnsiCodePage = "CP1252";
inline constexpr const char* kOemCodePage = "CP850";
// The OEM code page by number, for the Windows calls that answer it (GetOEMCP).
inline constexpr unsigned kOemCodePageNumber = 850;

// A table from one single-byte iconv code page to another. Bytes that the source does not
// define, or the target cannot represent, become the substitute. Null when iconv lacks either page.
std::optional<ByteTable> BuildCodePageTable(const char* from, const char* to, std::uint8_t substitute = '?');

const ByteTable& AnsiToOemTable();
const ByteTable& OemToAnsiTable();

inline void Translate(const ByteTable& table, std::span<char> text) {
  for (char& c : text) c = static_cast<char>(table[static_cast<std::uint8_t>(c)]);
}
inline std::string Translate(const ByteTable& table, std::string_view text) {
  std::string out(text);
  Translate(table, std::span<char>(out.data(), out.size()));
  return out;
}

inline void AnsiToOem(std::span<char> text) { Translate(AnsiToOemTable(), text); }
inline void OemToAnsi(std::span<char> text) { Translate(OemToAnsiTable(), text); }
inline std::string AnsiToOem(std::string_view text) { return Translate(AnsiToOemTable(), text); }
inline std::string OemToAnsi(std::string_view text) { return Translate(OemToAnsiTable(), text); }

}  // namespace platform
