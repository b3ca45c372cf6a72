/*
 * Converts text between UTF-8 and a single-byte EBCDIC page, with Latin-1 as the step between.
 * ForCcsid builds a pair of byte tables once per CCSID and hands out the same shared page
 * afterwards. The encoders look ASCII bytes up directly and send the rest through NextCodePoint,
 * so both routes end in the same table. A page is const once built, so the mutex guards just the
 * cache.
 */
#include "testhost/data/HostCodePage.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>

namespace testhost {
namespace {

constexpr std::uint8_t kEbcdicSubstitute = 0x3F;

// Decodes one UTF-8 sequence at s[i]; malformed bytes count as one code point each.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  // A stray continuation byte (0x80 to 0xBF) gives -1. The sign test below has to come first,
  // because the cast would turn -1 into a huge unsigned number.
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask keeps the payload bits of the lead byte. For C3 A9 it is 0x1F: 0xC3 leaves 3, and 3
  // << 6 | 0x29 gives 0xE9.
  char32_t cp = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((c & 0xC0) != 0x80) {
      // Just the lead byte is consumed, so the byte that broke the sequence is read again on its
      // own; an ASCII letter there survives.
      ++i;
      return 0xFFFD;
    }
    cp = cp << 6 | (c & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

// Two bytes are enough here, since the code points come from a Latin-1 table and end at 0xFF: 0xE9
// becomes C3 A9.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string IconvName(std::uint16_t ccsid) {
  std::string digits = std::to_string(ccsid);
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  return "IBM" + digits;
}

}  // namespace

std::shared_ptr<const CHostCodePage> CHostCodePage::ForCcsid(std::uint16_t ccsid) {
  static std::mutex mutex;
  static std::map<std::uint16_t, std::shared_ptr<const CHostCodePage>> cache;
  // Held while the tables are built, so two threads asking for a new CCSID cannot build it twice.
  // A failure throws before the emplace and leaves nothing cached.
  std::lock_guard lock(mutex);
  if (auto it = cache.find(ccsid); it != cache.end()) return it->second;
  std::string name = IconvName(ccsid);
  auto to = platform::BuildCodePageTable(name.c_str(), "ISO-8859-1", '?');
  auto from = platform::BuildCodePageTable("ISO-8859-1", name.c_str(), kEbcdicSubstitute);
  if (!to || !from) throw std::runtime_error("unknown host CCSID " + std::to_string(ccsid));
  auto page = std::make_shared<const CHostCodePage>(ccsid, *from, *to);
  cache.emplace(ccsid, page);
  return page;
}

void CHostCodePage::AppendEbcdic(std::string_view utf8, std::vector<std::uint8_t>& out) const {
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(fromLatin1_[b]);
      ++i;
      continue;
    }
    char32_t cp = NextCodePoint(utf8, i);
    out.push_back(cp <= 0xFF ? fromLatin1_[cp] : kEbcdicSubstitute);
  }
}

void CHostCodePage::AppendEbcdicPadded(std::string_view utf8, std::size_t width,
                                       std::vector<std::uint8_t>& out) const {
  std::size_t start = out.size();
  std::size_t i = 0;
  while (i < utf8.size() && out.size() - start < width) {
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(fromLatin1_[b]);
      ++i;
      continue;
    }
    char32_t cp = NextCodePoint(utf8, i);
    out.push_back(cp <= 0xFF ? fromLatin1_[cp] : kEbcdicSubstitute);
  }
  // The loop stops at width, so this resize can pad but not cut.
  out.resize(start + width, Blank());
}

std::uint8_t* CHostCodePage::WriteEbcdicFrom(std::string_view utf8, std::size_t i, std::uint8_t* out,
                                             std::size_t max) const {
  std::uint8_t* end = out + max;
  // One index serves input and output because the bytes before it were ASCII, one byte each way.
  out += i;
  const std::size_t n = utf8.size();
  while (i < n && out < end) {
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      *out++ = fromLatin1_[b];
      ++i;
      continue;
    }
    char32_t cp = NextCodePoint(utf8, i);
    *out++ = cp <= 0xFF ? fromLatin1_[cp] : kEbcdicSubstitute;
  }
  return out;
}

std::vector<std::uint8_t> CHostCodePage::ToEbcdic(std::string_view utf8) const {
  std::vector<std::uint8_t> out;
  // Enough for the whole result: a character takes at least one UTF-8 byte and gives exactly one
  // EBCDIC byte.
  out.reserve(utf8.size());
  AppendEbcdic(utf8, out);
  return out;
}

std::string CHostCodePage::ToUtf8(std::span<const std::uint8_t> ebcdic) const {
  std::string out;
  out.reserve(ebcdic.size());
  for (std::uint8_t b : ebcdic) AppendUtf8(toLatin1_[b], out);
  return out;
}

std::size_t Utf8Length(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace testhost
