// Big-endian (host and network byte order) loads and stores of fixed-size integers. They take
// pointers that the caller has checked for the whole width; bounded reading of outside data
// goes through platform/ByteReader.h.
#pragma once

#include <cstdint>

namespace platform {

constexpr std::uint16_t LoadBigEndian16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
constexpr std::uint32_t LoadBigEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
constexpr std::uint64_t LoadBigEndian64(const std::uint8_t* p) {
  return std::uint64_t(LoadBigEndian32(p)) << 32 | LoadBigEndian32(p + 4);
}

constexpr void StoreBigEndian16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
constexpr void StoreBigEndian32(std::uint8_t* p, std::uint32_t v) {
  StoreBigEndian16(p, static_cast<std::uint16_t>(v >> 16));
  StoreBigEndian16(p + 2, static_cast<std::uint16_t>(v));
}
constexpr void StoreBigEndian64(std::uint8_t* p, std::uint64_t v) {
  StoreBigEndian32(p, static_cast<std::uint32_t>(v >> 32));
  StoreBigEndian32(p + 4, static_cast<std::uint32_t>(v));
}

}  // namespace platform
