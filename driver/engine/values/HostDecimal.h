// The host's decimal forms: packed decimal (two digits per byte, the sign in the low nibble of
// the last byte; B or D negative) and zoned decimal (one digit per byte in the low nibble, the
// sign in the zone of the last byte; 7, B or D negative). Decoding into digits, the decoders to
// C numbers, the in-place normalisers of a transfer record, and zoned identifiers as text.
//
// The decoders do not check that a nibble is a digit; HostDecimal::AllDigitsValid tells the
// callers that need it. The last digit has the weight 10^-scale; scales are those of host
// fields (at most kMaxHostScale either way), so that the text of a value stays bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hostvalues {

inline constexpr int kMaxHostScale = 32767;

// The digits of a decimal, most significant first: the host's fields (31 digits at most on DRDA)
// fit the array inside it, so that decoding a value allocates nothing; longer ones go to the heap.
class DecimalDigitArray {
 public:
  static constexpr std::size_t kInline = 40;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint8_t* begin() { return heap_.empty() ? inline_ : heap_.data(); }
  std::uint8_t* end() { return begin() + size_; }
  const std::uint8_t* begin() const { return heap_.empty() ? inline_ : heap_.data(); }
  const std::uint8_t* end() const { return begin() + size_; }
  std::uint8_t& operator[](std::size_t i) { return begin()[i]; }
  std::uint8_t operator[](std::size_t i) const { return begin()[i]; }
  void reserve(std::size_t n) {
    if (n > kInline && heap_.empty()) {
      heap_.reserve(n);
      heap_.assign(inline_, inline_ + size_);
    }
  }
  void push_back(std::uint8_t digit) {
    if (heap_.empty() && size_ < kInline) [[likely]] {
      inline_[size_++] = digit;
      return;
    }
    PushToHeap(digit);
  }
  // Makes room for n digits (their values unset) and answers where they go.
  std::uint8_t* Resize(std::size_t n) {
    if (n > kInline || !heap_.empty()) {
      if (heap_.empty()) heap_.assign(inline_, inline_ + size_);
      heap_.resize(n);
    }
    size_ = n;
    return begin();
  }

 private:
  void PushToHeap(std::uint8_t digit);

  std::size_t size_ = 0;
  std::uint8_t inline_[kInline];    // the first size_ entries are the digits while heap_ is empty
  std::vector<std::uint8_t> heap_;  // in use once it holds the digits
};

struct HostDecimal {
  bool negative = false;
  DecimalDigitArray digits;
  int scale = 0;

  bool AllDigitsValid() const;
  bool IsZero() const;
};

HostDecimal DecodePacked(std::span<const std::uint8_t> bytes, int scale);
HostDecimal DecodeZoned(std::span<const std::uint8_t> bytes, int scale);
// The same into a decimal the caller holds.
void DecodePackedInto(std::span<const std::uint8_t> bytes, int scale, HostDecimal& value);
void DecodeZonedInto(std::span<const std::uint8_t> bytes, int scale, HostDecimal& value);

// The integer part (fraction digits dropped, toward zero); null when it does not fit 64 bits
// or a digit is not 0-9.
std::optional<std::int64_t> IntegerPart(const HostDecimal& value);

// The value as decimal text: "-" for a negative non-zero value, the integer digits without
// leading zeros ("0" when there are none), then "." and the fraction digits up to the last one
// that is not 0. The digits must be valid.
std::string DecimalToText(const HostDecimal& value);
// The same text into out when it fits capacity characters; answers its length, or 0 (nothing
// written) when it does not fit.
std::size_t DecimalToChars(const HostDecimal& value, char* out, std::size_t capacity);

// The value correctly rounded to a double or a float (overflow gives infinity, underflow 0).
double DecimalToDouble(const HostDecimal& value);
float DecimalToFloat(const HostDecimal& value);

// The decoders of the host forms (n = bytes.size(), s = scale). The integer forms give the
// integer part of the value and keep its low 8, 16 or 32 bits; ZonedToByte ignores the sign.
std::uint8_t ZonedToByte(std::span<const std::uint8_t> bytes, int scale);
std::int16_t ZonedToShort(std::span<const std::uint8_t> bytes, int scale);
std::int32_t ZonedToLong(std::span<const std::uint8_t> bytes, int scale);
float ZonedToFloat(std::span<const std::uint8_t> bytes, int scale);
double ZonedToDouble(std::span<const std::uint8_t> bytes, int scale);
std::uint8_t PackedToByte(std::span<const std::uint8_t> bytes, int scale);
std::int16_t PackedToShort(std::span<const std::uint8_t> bytes, int scale);
std::int32_t PackedToLong(std::span<const std::uint8_t> bytes, int scale);
float PackedToFloat(std::span<const std::uint8_t> bytes, int scale);
double PackedToDouble(std::span<const std::uint8_t> bytes, int scale);

// In-place normalisers of a transfer field. FixZonedSign gives the last byte the zone 7 when
// its zone was negative (7, B or D), else 3; FixPackedSign gives it the sign nibble B when the
// sign was negative (B or D), else 3. Both keep the digit and give the same result when
// applied again.
void SwapLongBytes(std::span<std::uint8_t, 4> bytes);
void SwapShortBytes(std::span<std::uint8_t, 2> bytes);
void FixZonedSign(std::span<std::uint8_t> bytes);
void FixPackedSign(std::span<std::uint8_t> bytes);

// A zoned identifier as text: each byte's low nibble as a character, leading '0' characters
// skipped ("0" when all are '0'), "-" first when the last zone is B or D.
std::string ZonedToText(std::span<const std::uint8_t> bytes);

}  // namespace hostvalues
