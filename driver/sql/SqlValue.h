// The parser's semantic value: a text in the parse's text pool (owned by the parser, so a
// later scan never overwrites it) and a number (an integer token's value, or a flag that a
// mid-rule action hands to the end of its rule).
#pragma once

#include <cstddef>
#include <cstdint>

struct SqlValue {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::uint32_t number = 0;
};
