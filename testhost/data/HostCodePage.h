// Text conversion between the host's EBCDIC code page and the UTF-8 text kept in storage.
// Each single-byte EBCDIC page maps one to one onto Latin-1; characters outside Latin-1 become
// the EBCDIC substitute character.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"

namespace testhost {

class CHostCodePage {
 public:
  // The page of a CCSID (37, 273, 280, 285, 297, 500, 871, ...). Throws std::runtime_error when
  // iconv does not know it.
  static std::shared_ptr<const CHostCodePage> ForCcsid(std::uint16_t ccsid);

  std::uint16_t Ccsid() const { return ccsid_; }
  std::uint8_t Blank() const { return fromLatin1_[' ']; }
  // The EBCDIC byte of one Latin-1 character.
  std::uint8_t Ebcdic(unsigned char latin1) const { return fromLatin1_[latin1]; }

  // UTF-8 text to EBCDIC, appended.
  void AppendEbcdic(std::string_view utf8, std::vector<std::uint8_t>& out) const;
  // The same, cut or blank-padded to exactly `width` bytes.
  void AppendEbcdicPadded(std::string_view utf8, std::size_t width, std::vector<std::uint8_t>& out) const;
  std::vector<std::uint8_t> ToEbcdic(std::string_view utf8) const;
  // The same into raw memory: at most `max` bytes written from out on; answers the end.
  std::uint8_t* WriteEbcdic(std::string_view utf8, std::uint8_t* out, std::size_t max) const {
    // Text is mostly ASCII, one byte to one character: that part goes through the table here.
    const std::size_t ascii = std::min(utf8.size(), max);
    const std::size_t i = WriteAsciiPrefix(reinterpret_cast<const unsigned char*>(utf8.data()), ascii, out);
    return i == ascii ? out + i : WriteEbcdicFrom(utf8, i, out, max);
  }
  // Exactly `width` bytes: cut or blank-padded.
  std::uint8_t* WriteEbcdicPadded(std::string_view utf8, std::uint8_t* out, std::size_t width) const {
    const std::uint8_t blank = Blank();
    for (std::uint8_t* to = WriteEbcdic(utf8, out, width); to < out + width; ++to) *to = blank;
    return out + width;
  }
  // Text that is all ASCII, one byte to one character, written as its text.size() bytes; false
  // (the bytes from out on of no use) when a byte is not ASCII.
  bool WriteAscii(std::string_view text, std::uint8_t* out) const {
    return WriteAsciiPrefix(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out) == text.size();
  }
  // EBCDIC to UTF-8.
  std::string ToUtf8(std::span<const std::uint8_t> ebcdic) const;

  CHostCodePage(std::uint16_t ccsid, const platform::ByteTable& fromLatin1, const platform::ByteTable& toLatin1)
      : ccsid_(ccsid), fromLatin1_(fromLatin1), toLatin1_(toLatin1) {}

 private:
  // Translates the leading ASCII bytes of in[0, n) and answers how many there are: eight bytes
  // at a time while none has its high bit set, the last few as one more word that overlaps the
  // ones done.
  std::size_t WriteAsciiPrefix(const unsigned char* in, std::size_t n, std::uint8_t* out) const {
    auto ascii = [in](std::size_t at) {
      std::uint64_t word;
      std::memcpy(&word, in + at, sizeof word);
      return (word & 0x8080808080808080ULL) == 0;
    };
    auto translate = [&](std::size_t at) {
      const unsigned char* from = in + at;
      std::uint8_t* to = out + at;
      to[0] = fromLatin1_[from[0]];
      to[1] = fromLatin1_[from[1]];
      to[2] = fromLatin1_[from[2]];
      to[3] = fromLatin1_[from[3]];
      to[4] = fromLatin1_[from[4]];
      to[5] = fromLatin1_[from[5]];
      to[6] = fromLatin1_[from[6]];
      to[7] = fromLatin1_[from[7]];
    };
    std::size_t i = 0;
    if (n >= 8) {
      for (; i + 8 <= n && ascii(i); i += 8) translate(i);
      if (i + 8 > n && i < n && ascii(n - 8)) {
        translate(n - 8);
        return n;
      }
    }
    for (; i < n && in[i] < 0x80; ++i) out[i] = fromLatin1_[in[i]];
    return i;
  }
  // WriteEbcdic from utf8[i] on, out[0, i) being written.
  std::uint8_t* WriteEbcdicFrom(std::string_view utf8, std::size_t i, std::uint8_t* out, std::size_t max) const;

  std::uint16_t ccsid_;
  platform::ByteTable fromLatin1_;
  platform::ByteTable toLatin1_;
};

// Number of characters (code points) of a UTF-8 text; the host's lengths count characters.
std::size_t Utf8Length(std::string_view utf8);

}  // namespace testhost
