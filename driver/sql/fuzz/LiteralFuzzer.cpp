// Fuzz target: parameter literals of the transfer path from random bindings. The value lies in
// a buffer of exactly the bytes the binding may be read over, so a read past it stops the run;
// a literal that is written must keep the statement as it was: a quoted one holds its quotes
// only doubled, an unquoted one is NULL, a number or a date and time text.
//
// Input: C type, SQL type, precision (2 bytes), the kind of length (NTS, NULL_DATA, a length,
// no indicator), a length byte, whether the buffer length is given, whether the session block
// is there, then the value's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/sql/tests/FakeTranslationContext.h"

namespace {

constexpr SQLSMALLINT kCTypes[] = {SQL_C_CHAR,    SQL_C_BINARY,  SQL_C_LONG,  SQL_C_SHORT,     SQL_C_FLOAT,
                                   SQL_C_DOUBLE,  SQL_C_DATE,    SQL_C_TIME,  SQL_C_TIMESTAMP, SQL_C_BIT,
                                   SQL_C_TINYINT, SQL_C_DEFAULT, SQL_C_SLONG, SQL_C_UTINYINT};
constexpr SQLSMALLINT kSqlTypes[] = {SQL_CHAR,
                                     SQL_VARCHAR,
                                     SQL_LONGVARCHAR,
                                     SQL_BINARY,
                                     SQL_VARBINARY,
                                     SQL_LONGVARBINARY,
                                     SQL_NUMERIC,
                                     SQL_DECIMAL,
                                     SQL_INTEGER,
                                     SQL_SMALLINT,
                                     SQL_FLOAT,
                                     SQL_REAL,
                                     SQL_DOUBLE,
                                     SQL_DATE,
                                     SQL_TIME,
                                     SQL_TIMESTAMP,
                                     SQL_BIT,
                                     SQL_TINYINT,
                                     SQL_BIGINT,
                                     0,
                                     13,
                                     -8};
constexpr std::uint8_t kSessionBlock[14] = {1, '1', 1, 0, 1, '1', 1, '4', 1, '1', 1, '0', 1, '0'};

std::uint8_t Take(const std::uint8_t*& data, std::size_t& size) {
  if (size == 0) return 0;
  --size;
  return *data++;
}

bool IsPlainLiteralCharacter(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' || c == ' ' || c == ':' ||
         c == '/' || c == ',' || c == 'A' || c == 'P' || c == 'M';
}

// What a written literal may look like.
void CheckLiteral(std::string_view literal) {
  if (literal == " NULL ") return;
  if (literal.size() >= 4 && literal.substr(0, 2) == " '" && literal.substr(literal.size() - 2) == "' ") {
    const std::string_view inside = literal.substr(2, literal.size() - 4);
    for (std::size_t i = 0; i < inside.size(); ++i) {
      if (inside[i] != '\'') continue;
      if (i + 1 >= inside.size() || inside[i + 1] != '\'') __builtin_trap();
      ++i;
    }
    return;
  }
  if (literal.size() < 2 || literal.front() != ' ' || literal.back() != ' ') __builtin_trap();
  for (char c : literal)
    if (!IsPlainLiteralCharacter(c)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const SQLSMALLINT cType = kCTypes[Take(data, size) % std::size(kCTypes)];
  const SQLSMALLINT sqlType = kSqlTypes[Take(data, size) % std::size(kSqlTypes)];
  const SQLULEN precision = static_cast<SQLULEN>(Take(data, size) << 8 | Take(data, size));
  const std::uint8_t lengthKind = Take(data, size) % 4;
  const std::uint8_t lengthByte = Take(data, size);
  const bool bufferLengthGiven = Take(data, size) & 1;
  const bool block = Take(data, size) & 1;

  // The value's bytes; a fixed-size C type always gets room for its structure.
  std::vector<char> value(data, data + size);
  if (value.size() < sizeof(TIMESTAMP_STRUCT) && cType != SQL_C_CHAR && cType != SQL_C_BINARY)
    value.resize(sizeof(TIMESTAMP_STRUCT), 0);
  SQLLEN indicator = SQL_NTS;
  switch (lengthKind) {
    case 0:
      // Without a buffer length the application's text ends at its NUL.
      if (!bufferLengthGiven) value.push_back('\0');
      break;
    case 1: indicator = SQL_NULL_DATA; break;
    case 2:
      // A length beyond the buffer is the binding's own fault only when the buffer length says so.
      indicator = bufferLengthGiven ? lengthByte : std::min<SQLLEN>(lengthByte, static_cast<SQLLEN>(value.size()));
      break;
    default: break;
  }
  // The bytes exactly: nothing after them may be read.
  auto bytes = std::make_unique<char[]>(value.empty() ? 1 : value.size());
  if (!value.empty()) std::memcpy(bytes.get(), value.data(), value.size());
  if (lengthKind == 3 && !bufferLengthGiven && (value.empty() || value.back() != '\0')) return 0;

  CParamBindingValues b{SQL_PARAM_INPUT,
                        cType,
                        sqlType,
                        precision,
                        0,
                        value.empty() ? nullptr : bytes.get(),
                        bufferLengthGiven ? static_cast<SQLLEN>(value.size()) : 0,
                        lengthKind == 3 ? nullptr : &indicator};
  CFakeTranslationContext ctx;
  ctx.markers = 1;
  ctx.bindings = {b};
  ctx.formats = block ? kSessionBlock : nullptr;
  CTranslationBuffer buffer;
  std::string literal;
  CTranslationBuffer::LiteralRefusal refusal;
  const auto result = buffer.SubstituteParameter(ctx, literal, refusal);
  if (result == CTranslationBuffer::LiteralResult::kWritten) {
    CheckLiteral(literal);
  } else if (!literal.empty() || refusal.stateId == 0) {
    __builtin_trap();
  }
  return 0;
}
