// The lexer's keyword map: upper-case word -> parser token. One instance lives in the handle
// registry for the life of the process; the lexer fills it on first use and reads it for every
// word it scans.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

class CKeywordMap {
 public:
  // The word under which the identifier token is stored: the answer for unknown words.
  static constexpr std::string_view kEndOfTableWord = "$EOT$";

  // Stores `word` (upper-cased) with `token`; a later entry for the same word replaces it.
  void AddKeyword(std::string_view word, int token);
  // The token of `word` (upper-cased): its entry, else the entry of "$EOT$", else -1.
  int LookupKeyword(std::string_view word) const;
  bool IsKeywordMapEmpty() const { return map_.empty(); }
  std::size_t Size() const { return map_.size(); }
  void Clear();

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::unordered_map<std::string, int, Hash, std::equal_to<>> map_;
  std::size_t longestWord_ = 0;
  int endOfTableToken_ = -1;
};
