// The lexer's keyword map: upper-case word -> parser token. One instance lives in the handle
// registry for the life of the process; the lexer fills it on first use and reads it for every
// word it scans, so lookups are an open-addressing hash probe without allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CKeywordMap {
 public:
  // The word under which the identifier token is stored: the answer for unknown words.
  static constexpr std::string_view kEndOfTableWord = "$EOT$";
  // Words longer than this are never keywords.
  static constexpr std::size_t kMaxWordLength = 64;

  // Stores `word` (upper-cased) with `token`; a later entry for the same word replaces it.
  // Words longer than kMaxWordLength are not stored.
  void AddKeyword(std::string_view word, int token);
  // The token of `word` (upper-cased): its entry, else the entry of "$EOT$", else -1.
  int LookupKeyword(std::string_view word) const;
  bool IsKeywordMapEmpty() const { return size_ == 0; }
  std::size_t Size() const { return size_; }
  void Clear();

 private:
  struct Slot {
    std::string word;  // empty: a free slot
    int token = -1;
  };

  // Upper-cases `word` into `upper` and answers its hash.
  static std::uint64_t UpperAndHash(std::string_view word, char* upper);
  std::size_t Find(std::string_view upper, std::uint64_t hash) const;
  void Grow();

  std::vector<Slot> slots_;  // a power of two, at most a quarter full
  std::size_t size_ = 0;
  int endOfTableToken_ = -1;
};
