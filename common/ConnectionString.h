// Connection strings as SQLDriverConnect and SQLBrowseConnect take them: attributes
// "KEY=value" separated by ';'. A key is matched as a whole word, without regard to case and
// to the blanks around it; a value starts after the blanks that follow '=' and runs to the
// next ';', or, when it starts with '{', to the matching '}' ("}}" stands for '}'), so that
// a value may hold ';' and no text inside a value is ever read as a key.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace connstr {

struct Attribute {
  std::string_view key;  // as written, without the blanks around it
  std::string value;     // without its braces, "}}" read as '}'
  // Where the value stands in the text, from the character after '=' to the end of the value
  // (braces included): what a trace masks.
  std::size_t valueBegin = 0;
  std::size_t valueEnd = 0;
};

// Every attribute of the text, in order. A part without '=' is not an attribute.
std::vector<Attribute> Parse(std::string_view text);

// The value of the first attribute with this key (compared without regard to case), cut to
// maxChars characters; nullopt when no attribute has the key.
std::optional<std::string> Find(const std::vector<Attribute>& attributes, std::string_view key, std::size_t maxChars);

// Appends "KEY=value;", with the value in braces when read back plainly it would be another
// value (it holds ';', starts with '{' or a blank).
void Append(std::string& out, std::string_view key, std::string_view value);

// The text with the value of every attribute whose key is one of keys replaced by as many '*'.
std::string Masked(std::string_view text, const std::vector<std::string_view>& keys);

}  // namespace connstr
