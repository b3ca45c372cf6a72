/*
 * Splits a connection string into attributes, looks one up, writes one back and masks chosen
 * values. Parse holds the reading of the syntax: Find works on its result, and Masked relies on
 * the offsets it records, so a change to the scan also moves what gets masked. Append has to quote
 * whatever Parse would otherwise read differently. Keys are views, so the parsed text must outlive
 * the attributes.
 */
#include "common/ConnectionString.h"

#include "platform/AsciiText.h"

namespace connstr {
namespace {

using platform::EqualIgnoringCase;
using platform::IsBlank;
using platform::Trim;

std::size_t NextSemicolon(std::string_view text, std::size_t from) {
  std::size_t i = text.find(';', from);
  return i == std::string_view::npos ? text.size() : i;
}

}  // namespace

std::vector<Attribute> Parse(std::string_view text) {
  std::vector<Attribute> attributes;
  const std::size_t n = text.size();
  std::size_t pos = 0;
  while (pos < n) {
    std::size_t eq = pos;
    while (eq < n && text[eq] != '=' && text[eq] != ';') ++eq;
    if (eq == n || text[eq] == ';') {  // no '=' before the end of this part
      pos = eq + 1;
      continue;
    }
    Attribute a;
    a.key = Trim(text.substr(pos, eq - pos));
    a.valueBegin = eq + 1;
    std::size_t v = eq + 1;
    while (v < n && IsBlank(text[v])) ++v;
    if (v < n && text[v] == '{') {
      std::size_t j = v + 1;
      bool closed = false;
      while (j < n) {
        if (text[j] == '}') {
          // The pair is tested before a lone '}' may close the value: "{a}}b;c}" yields "a}b;c",
          // with the ';' kept.
          if (j + 1 < n && text[j + 1] == '}') {
            a.value += '}';
            j += 2;
            continue;
          }
          closed = true;
          break;
        }
        a.value += text[j++];
      }
      if (closed) {
        // What follows the closing brace up to the next ';' belongs to no attribute.
        a.valueEnd = NextSemicolon(text, j);
      } else {
        // An open brace that never closes takes the rest of the text as written.
        a.value.assign(text.substr(v));
        // Nothing after an unclosed brace is parsed: "A={x;B=1" gives one attribute, A, with the
        // value "{x;B=1".
        a.valueEnd = n;
      }
    } else {
      a.valueEnd = NextSemicolon(text, v);
      a.value.assign(text.substr(v, a.valueEnd - v));
    }
    // At the end of the text this is n + 1, which also ends the loop.
    pos = a.valueEnd + 1;
    attributes.push_back(std::move(a));
  }
  return attributes;
}

std::optional<std::string> Find(const std::vector<Attribute>& attributes, std::string_view key, std::size_t maxChars) {
  for (const Attribute& a : attributes) {
    if (!EqualIgnoringCase(a.key, key)) continue;
    return a.value.substr(0, maxChars);
  }
  return std::nullopt;
}

void Append(std::string& out, std::string_view key, std::string_view value) {
  out.append(key);
  out += '=';
  // A '}' alone needs no braces, since Parse gives it a meaning only after a leading '{'.
  bool braced =
      value.find(';') != std::string_view::npos || (!value.empty() && (value.front() == '{' || IsBlank(value.front())));
  if (braced) {
    out += '{';
    for (char c : value) {
      out += c;
      if (c == '}') out += '}';
    }
    out += '}';
  } else {
    out.append(value);
  }
  out += ';';
}

std::string Masked(std::string_view text, const std::vector<std::string_view>& keys) {
  std::string masked(text);
  for (const Attribute& a : Parse(text)) {
    for (std::string_view key : keys) {
      if (!EqualIgnoringCase(a.key, key)) continue;
      // The range includes text after a closing brace, so "K={a}b;" becomes "K=****;".
      for (std::size_t i = a.valueBegin; i < a.valueEnd; ++i) masked[i] = '*';
      break;
    }
  }
  return masked;
}

}  // namespace connstr
