#include "driver/engine/catalog/CatalogRecords.h"

#include <sqlext.h>

#include <algorithm>

#include "driver/engine/values/HostTypes.h"
#include "platform/AsciiText.h"

namespace catalog {
namespace {

std::string TextAt(RecordBytes record, std::size_t at, std::size_t n, const hostvalues::TextTranslator& toAnsi) {
  std::string text(reinterpret_cast<const char*>(record.data() + at), n);
  if (toAnsi) toAnsi(text.data(), text.data(), n);
  return text;
}

std::string TrimmedAt(RecordBytes record, std::size_t at, std::size_t n, const hostvalues::TextTranslator& toAnsi) {
  return std::string(platform::Trim(TextAt(record, at, n, toAnsi)));
}

std::int16_t Int16At(RecordBytes record, std::size_t at) {
  return static_cast<std::int16_t>(record[at] << 8 | record[at + 1]);
}

std::int32_t Int32At(RecordBytes record, std::size_t at) {
  return static_cast<std::int32_t>(std::uint32_t{record[at]} << 24 | std::uint32_t{record[at + 1]} << 16 |
                                   std::uint32_t{record[at + 2]} << 8 | std::uint32_t{record[at + 3]});
}

bool Among(SQLSMALLINT type, std::initializer_list<SQLSMALLINT> types) {
  for (SQLSMALLINT t : types)
    if (t == type) return true;
  return false;
}

// SCALE and RADIX by the row's SQL type: NULL where the type has none.
void SetScaleAndRadix(CColumnRow& row, std::int16_t scale, std::int16_t radix) {
  const SQLSMALLINT t = row.dataType;
  if (t == SQL_TIMESTAMP)
    row.scale = 6;
  else if (!Among(t, {SQL_CHAR, SQL_VARCHAR, SQL_LONGVARCHAR, SQL_REAL, SQL_FLOAT, SQL_DOUBLE, SQL_BINARY,
                      SQL_VARBINARY, SQL_LONGVARBINARY, SQL_DATE, SQL_TIME}))
    row.scale = scale;
  if (!Among(t, {SQL_CHAR, SQL_VARCHAR, SQL_LONGVARCHAR, SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY, SQL_DATE,
                 SQL_TIME}))
    row.radix = radix;
}

void SetSqlType(CColumnRow& row, bool sqlForm, std::string_view typeName, int length) {
  row.dataType = hostvalues::TransferTypeToSqlType(sqlForm, typeName, length);
  row.typeName = std::string(hostvalues::GetSqlTypeName(row.dataType));
}

void SetSizes(CColumnRow& row, std::int32_t precision, std::int32_t length) {
  row.precision = precision;
  row.length = length;
}

// The SQL-form record's layout.
constexpr std::size_t kSqlNameAt = 2, kSqlNameSize = 128, kSqlTypeAt = 130, kSqlTypeSize = 8, kSqlLengthAt = 138,
                      kSqlDigitsAt = 142, kSqlScaleAt = 144, kSqlRadixAt = 146, kSqlNullableAt = 148,
                      kSqlRemarksAt = 151, kRemarksSize = 50;
// The field-form record's layout.
constexpr std::size_t kFieldNameSize = 10, kFieldTypeAt = 10, kFieldTypeSize = 5, kFieldLengthAt = 15,
                      kFieldDigitsAt = 17, kFieldDecimalsAt = 19, kFieldRemarksAt = 21, kFieldNullableAt = 71,
                      kFieldNullableSize = 3;

constexpr std::size_t kNameSize = 10, kZonedSize = 11;

}  // namespace

std::optional<CColumnRow> ReadSqlFormRecord(RecordBytes record, const hostvalues::TextTranslator& toAnsi) {
  if (record.size() < kSqlRemarksAt + kRemarksSize) return std::nullopt;
  CColumnRow row;
  // Both texts are varying: their lengths come first, and what follows a value is no text.
  const std::size_t nameLength = std::min<std::size_t>(static_cast<std::uint16_t>(Int16At(record, 0)), kSqlNameSize);
  row.name = std::string(platform::TrimRight(TextAt(record, kSqlNameAt, nameLength, toAnsi)));
  const std::string type = TrimmedAt(record, kSqlTypeAt, kSqlTypeSize, toAnsi);
  const std::int32_t l = static_cast<std::int16_t>(Int32At(record, kSqlLengthAt) & 0xFFFF);
  const std::int32_t d = Int16At(record, kSqlDigitsAt);
  SetSqlType(row, true, type, l);
  if (type == "CHAR" || type == "GRAPHIC")
    SetSizes(row, l, l);
  else if (type == "INTEGER" || type == "INT")
    SetSizes(row, 10, l);
  else if (type == "SMALLINT")
    SetSizes(row, 5, l);
  else if (type == "DEC")
    SetSizes(row, d, l);
  else if (type == "DECIMAL" || type == "NUMERIC")
    SetSizes(row, d, d + 2);
  else if (type == "REAL")
    SetSizes(row, 7, l);
  else if (type == "FLOAT")
    SetSizes(row, l == 4 ? 7 : 15, l);
  else if (type == "DATE")
    SetSizes(row, 10, 6);
  else if (type == "TIME")
    SetSizes(row, 8, 6);
  else if (type == "TIMESTMP")
    SetSizes(row, 26, 16);
  else if (type == "VARCHAR")
    SetSizes(row, l - 2, l - 2);
  SetScaleAndRadix(row, Int16At(record, kSqlScaleAt), Int16At(record, kSqlRadixAt));
  const std::string nullable = TextAt(record, kSqlNullableAt, 1, toAnsi);
  row.nullable = nullable == "Y" ? SQL_NULLABLE : nullable == "N" ? SQL_NO_NULLS : SQL_NULLABLE_UNKNOWN;
  const std::size_t remarksLength =
      std::min<std::size_t>(static_cast<std::uint16_t>(Int16At(record, kSqlRemarksAt - 2)), kRemarksSize);
  row.remarks = std::string(platform::TrimRight(TextAt(record, kSqlRemarksAt, remarksLength, toAnsi)));
  return row;
}

std::optional<CColumnRow> ReadFieldFormRecord(RecordBytes record, const hostvalues::TextTranslator& toAnsi) {
  if (record.size() < kFieldNullableAt + kFieldNullableSize) return std::nullopt;
  CColumnRow row;
  row.name = TrimmedAt(record, 0, kFieldNameSize, toAnsi);
  const std::string type = TrimmedAt(record, kFieldTypeAt, kFieldTypeSize, toAnsi);
  const std::int32_t l = Int16At(record, kFieldLengthAt);
  const std::int32_t d = Int16At(record, kFieldDigitsAt);
  SetSqlType(row, false, type, l);
  static constexpr std::string_view kTextTypes[] = {"CHAR",  "HEX",   "VCHAR", "VHEX",  "OPEN",  "ONLY",
                                                    "ETHER", "VOPEN", "VONLY", "VETHR", "GRAPH", "VGRPH"};
  bool text = false;
  for (std::string_view t : kTextTypes) text = text || type == t;
  if (text)
    SetSizes(row, l, l);
  else if (type == "BIN")
    SetSizes(row, l == 2 ? 5 : l == 4 ? 10 : l, l);
  else if (type == "PACK" || type == "ZONED")
    SetSizes(row, d, d + 2);
  else if (type == "FLOAT")
    SetSizes(row, 15, l);
  else if (type == "DATE")
    SetSizes(row, 10, l);
  else if (type == "TIME")
    SetSizes(row, 8, l);
  else if (type == "TSTMP")
    SetSizes(row, 26, l);
  SetScaleAndRadix(row, Int16At(record, kFieldDecimalsAt), 10);
  const std::string nullable(platform::TrimRight(TextAt(record, kFieldNullableAt, kFieldNullableSize, toAnsi)));
  row.nullable = nullable == "YES" ? SQL_NULLABLE : nullable == "NO" ? SQL_NO_NULLS : SQL_NULLABLE_UNKNOWN;
  row.remarks = std::string(platform::TrimRight(TextAt(record, kFieldRemarksAt, kRemarksSize, toAnsi)));
  return row;
}

std::optional<TableRecordNames> ReadTableRecordNames(std::string_view text) {
  constexpr std::size_t kNameField = 21;
  const std::string_view field = text.substr(0, std::min(kNameField, text.size()));
  const std::size_t s = field.find_first_of(" /");
  if (s == std::string_view::npos) return std::nullopt;
  TableRecordNames names;
  names.library = std::string(field.substr(0, s));
  std::string_view table = field.substr(s + 1);
  table = table.substr(0, std::min(table.find('('), table.size()));
  names.table = std::string(platform::Trim(table));
  return names;
}

std::optional<std::string> ZonedIdText(RecordBytes digits) {
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const std::uint8_t zone = digits[i] >> 4, digit = digits[i] & 0x0F;
    const bool last = i + 1 == digits.size();
    if (digit > 9 || (zone != 0xF && !(last && (zone == 0xC || zone == 0xD)))) return std::nullopt;
    if (!text.empty() || digit != 0) text += static_cast<char>('0' + digit);
  }
  if (digits.empty()) return std::nullopt;
  return text.empty() ? std::string("0") : text;
}

std::optional<KeyFileRecord> ReadKeyFileRecord(RecordBytes record, bool withIdentifier,
                                               const hostvalues::TextTranslator& toAnsi) {
  if (record.size() < kNameSize + (withIdentifier ? kZonedSize : 1)) return std::nullopt;
  KeyFileRecord r;
  r.file = TrimmedAt(record, 0, kNameSize, toAnsi);
  if (withIdentifier) {
    std::optional<std::string> id = ZonedIdText(record.subspan(kNameSize, kZonedSize));
    if (!id) return std::nullopt;
    r.identifier = *id;
  } else {
    r.unique = TextAt(record, kNameSize, 1, toAnsi)[0];
  }
  return r;
}

std::optional<DependencyRecord> ReadDependencyRecord(RecordBytes record, const hostvalues::TextTranslator& toAnsi) {
  if (record.size() < 2 * kNameSize) return std::nullopt;
  return DependencyRecord{TrimmedAt(record, 0, kNameSize, toAnsi), TrimmedAt(record, kNameSize, kNameSize, toAnsi)};
}

std::optional<KeyColumnRecord> ReadKeyColumnRecord(RecordBytes record, bool byIdentifier,
                                                   const hostvalues::TextTranslator& toAnsi) {
  KeyColumnRecord r;
  if (byIdentifier) {
    constexpr std::size_t kFieldAt = 11, kPositionAt = 21, kOrderingAt = 25;
    if (record.size() < kOrderingAt + 1) return std::nullopt;
    std::optional<std::string> id = ZonedIdText(record.subspan(0, kZonedSize));
    if (!id) return std::nullopt;
    r.identifier = *id;
    r.field = TrimmedAt(record, kFieldAt, kNameSize, toAnsi);
    r.position = Int32At(record, kPositionAt);
    r.ordering = TextAt(record, kOrderingAt, 1, toAnsi)[0];
  } else {
    constexpr std::size_t kFieldAt = 10, kPositionAt = 20, kOrderingAt = 22;
    if (record.size() < kOrderingAt + 1) return std::nullopt;
    r.accessPath = TrimmedAt(record, 0, kNameSize, toAnsi);
    r.field = TrimmedAt(record, kFieldAt, kNameSize, toAnsi);
    r.position = Int16At(record, kPositionAt);
    r.ordering = TextAt(record, kOrderingAt, 1, toAnsi)[0];
  }
  return r;
}

std::optional<UniqueFlagRecord> ReadUniqueFlagRecord(RecordBytes record, const hostvalues::TextTranslator& toAnsi) {
  if (record.size() < kZonedSize + 1) return std::nullopt;
  std::optional<std::string> id = ZonedIdText(record.subspan(0, kZonedSize));
  if (!id) return std::nullopt;
  return UniqueFlagRecord{*id, TextAt(record, kZonedSize, 1, toAnsi)[0]};
}

}  // namespace catalog
