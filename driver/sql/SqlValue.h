// The parser's semantic value: a text, either a part of the statement's own text or a text the
// lexer wrote into the parse's pool (both owned for the whole parse, so a later scan never
// overwrites it), and a number (an integer token's value, or a flag that a mid-rule action
// hands to the end of its rule).
#pragma once

#include <cstddef>
#include <cstdint>

// Trivial, so that the parser's value stack costs nothing to set up.
struct SqlValue {
  static constexpr std::uint32_t kInPool = 0x80000000u;  // offset flag: the text is in the pool

  std::uint32_t offset;
  std::uint32_t length;
  std::uint32_t number;
};
