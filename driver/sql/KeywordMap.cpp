/*
 * Keeps words with their parser tokens in one open-addressed table with linear probing; adding and
 * looking up share the same hash and the same probe. Adding upper-cases the word into a stack
 * buffer, grows the table if it would pass a quarter full, and only then probes. Looking up
 * compares case-blind without copying the word. The free slots left by that bound end every probe,
 * and the token of "$EOT$" is kept beside the table as the answer for misses.
 */
#include "driver/sql/KeywordMap.h"

#include <array>

#include "platform/AsciiText.h"

namespace {

// Hashes the length and the first and last characters (upper-cased): cheap, and enough to
// spread the keywords.
std::uint64_t WordHash(std::string_view word) {
  auto at = [&](std::size_t i) {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(platform::AsciiUpper(word[i])));
  };
  const std::size_t n = word.size();
  // The word must not be empty, since at(n - 1) reads its last character. SELECT and SUBSET agree
  // in length and both ends, so they collide and the probe tells them apart.
  std::uint64_t key = (n << 16) | (at(0) << 8) | at(n - 1);
  key *= 0x9E3779B97F4A7C15ull;
  return key >> 40;
}

// `word` equals the stored upper-case `key`, letters compared without regard to case.
bool SameWord(std::string_view key, std::string_view word) {
  if (key.size() != word.size()) {
    return false;
  }
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key[i] != platform::AsciiUpper(word[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::uint64_t CKeywordMap::UpperAndHash(std::string_view word, char* upper) {
  for (std::size_t i = 0; i < word.size(); ++i) {
    upper[i] = platform::AsciiUpper(word[i]);
  }
  return WordHash(word);
}

std::size_t CKeywordMap::Find(std::string_view word, std::uint64_t hash) const {
  // The mask works only for a size that is a power of two, so the table must have been grown once.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.word.empty() || SameWord(slot.word, word)) {
      return at;
    }
  }
}

void CKeywordMap::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
  std::array<char, kMaxWordLength> upper;
  for (Slot& slot : old) {
    if (!slot.word.empty()) {
      std::uint64_t hash = UpperAndHash(slot.word, upper.data());
      slots_[Find(slot.word, hash)] = std::move(slot);
    }
  }
}

void CKeywordMap::AddKeyword(std::string_view word, int token) {
  if (word.empty() || word.size() > kMaxWordLength) {
    return;
  }
  // With 1024 slots, the 257th word doubles the table.
  if ((size_ + 1) * 4 > slots_.size()) {
    Grow();
  }
  std::array<char, kMaxWordLength> upper;
  std::uint64_t hash = UpperAndHash(word, upper.data());
  std::string_view key(upper.data(), word.size());
  Slot& slot = slots_[Find(key, hash)];
  if (slot.word.empty()) {
    slot.word.assign(key);
    ++size_;
  }
  slot.token = token;
  if (key == kEndOfTableWord) {
    endOfTableToken_ = token;
  }
}

int CKeywordMap::LookupKeyword(std::string_view word) const {
  if (size_ == 0) {
    return -1;
  }
  if (word.empty() || word.size() > kMaxWordLength) {
    return endOfTableToken_;
  }
  const Slot& slot = slots_[Find(word, WordHash(word))];
  return slot.word.empty() ? endOfTableToken_ : slot.token;
}

void CKeywordMap::Clear() {
  slots_.clear();
  size_ = 0;
  endOfTableToken_ = -1;
}
