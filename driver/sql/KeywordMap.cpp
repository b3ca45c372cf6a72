#include "driver/sql/KeywordMap.h"

#include <array>

namespace {

// ASCII upper-casing of one byte, the same in every locale.
char UpperAscii(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') ? static_cast<char>(u - ('a' - 'A')) : c;
}

}  // namespace

void CKeywordMap::AddKeyword(std::string_view word, int token) {
  std::string key(word);
  for (char& c : key) {
    c = UpperAscii(c);
  }
  if (key == kEndOfTableWord) {
    endOfTableToken_ = token;
  }
  if (key.size() > longestWord_) {
    longestWord_ = key.size();
  }
  map_.insert_or_assign(std::move(key), token);
}

int CKeywordMap::LookupKeyword(std::string_view word) const {
  if (map_.empty()) {
    return -1;
  }
  if (word.size() <= longestWord_) {
    // Keywords are short: upper-case into a small buffer, no allocation.
    std::array<char, 64> small;
    std::string large;
    char* upper = small.data();
    if (word.size() > small.size()) {
      large.resize(word.size());
      upper = large.data();
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
      upper[i] = UpperAscii(word[i]);
    }
    auto it = map_.find(std::string_view(upper, word.size()));
    if (it != map_.end()) {
      return it->second;
    }
  }
  return endOfTableToken_;
}

void CKeywordMap::Clear() {
  map_.clear();
  longestWord_ = 0;
  endOfTableToken_ = -1;
}
