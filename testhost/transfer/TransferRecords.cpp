/*
 * Describes a query's columns as transfer fields and writes its rows as fixed-length host records.
 * DescribeResult runs once per prepared query and settles code, length and scale; FieldDescription
 * encodes these for the requester, and AppendDataRecord uses the same list for each row. The list
 * is matched to the columns by position, and date lengths depend on the formats, so both steps
 * need the same statement and the same formats. Errors in a stored value are thrown, never written
 * into the record.
 */
#include "testhost/transfer/TransferRecords.h"

#include <algorithm>
#include <cmath>

#include "common/TransferLibrary.h"
#include "testhost/store/SqlError.h"
#include "testhost/transfer/ServiceMessages.h"

namespace testhost::transfer {
namespace {

namespace field = xferlib::field;

// The view points into SQLite's own buffer and ends with the next step or conversion of that
// column, so it must be used at once. NULL gives an empty view.
std::string_view ValueText(sqlite3_stmt* s, int i) {
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string_view();
}

// A binary integer of `bytes` bytes, most significant first.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  // For 0x1234 in two bytes the shifts are 8 and 0, giving 12 34. Negative values arrive as two's
  // complement, so -2 is written FF FE.
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::int64_t IntegerValue(sqlite3_stmt* s, int i, const TransferField& f, std::int64_t lo, std::int64_t hi) {
  double d = sqlite3_column_double(s, i);
  // A value not stored as an integer is cut toward zero: 12.9 gives 12 and -12.9 gives -12. NaN,
  // infinities and magnitudes from 9.2e18 up would make the cast undefined, so they become hi + 1,
  // which the range check below refuses. hi must therefore be less than the largest 64-bit value.
  std::int64_t v = sqlite3_column_type(s, i) == SQLITE_INTEGER ? sqlite3_column_int64(s, i)
                   : std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<std::int64_t>(std::trunc(d))
                                                               : hi + 1;
  if (v < lo || v > hi) throw sqlcodes::Conversion(f.name);
  return v;
}

// NULL becomes a zero of the column's own precision and scale, so the field keeps its width in the
// record.
DecimalDigits DecimalValue(sqlite3_stmt* s, int i, const TransferField& f, bool isNull) {
  const HostColumnType& t = f.type;
  std::optional<DecimalDigits> d;
  if (isNull)
    d = DecimalFromInteger(0, t.precision, t.scale);
  else if (sqlite3_column_type(s, i) == SQLITE_INTEGER)
    d = DecimalFromInteger(sqlite3_column_int64(s, i), t.precision, t.scale);
  else if (sqlite3_column_type(s, i) == SQLITE_FLOAT)
    d = DecimalFromDouble(sqlite3_column_double(s, i), t.precision, t.scale);
  else
    d = DecimalFromText(ValueText(s, i), t.precision, t.scale);
  if (!d) throw sqlcodes::Conversion(f.name);
  return *d;
}

// A date, time or timestamp as stored (ISO), checked.
std::string DateTimeValue(sqlite3_stmt* s, int i, const TransferField& f) {
  auto v = NormalizeDateTime(f.type.type, ValueText(s, i));
  if (!v) throw sqlcodes::DateTimeValue(f.name);
  return *v;
}

}  // namespace

std::vector<TransferField> DescribeResult(const CHostStatement& statement, const SessionFormats& formats) {
  const TranslatedStatement& tr = statement.Translation();
  std::vector<TransferField> fields;
  const auto& columns = statement.Columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ResultColumn& c = columns[i];
    // Storage's own guess for a result it could not type is no description.
    bool fromFile = sqlite3_column_origin_name(statement.Handle(), static_cast<int>(i)) != nullptr;
    // The translator's types count only when the whole select list was typed, as otherwise a
    // position might not belong to this column.
    bool typed = tr.selectTypesComplete && i < tr.selectTypes.size() && tr.selectTypes[i].has_value();
    if (!fromFile && !typed) throw CRefusal{5, messages::UntypedField(c.name)};
    TransferField f;
    f.name = c.name;
    f.type = c.type;
    f.nullable = c.nullable;
    switch (c.type.type) {
      case HostType::Char:
        f.code = field::kChar;
        f.length = c.type.length;
        break;
      case HostType::Varchar:
        f.code = field::kChar;
        f.length = c.type.length;
        // Adds the two-byte length prefix to Width(); f.length stays the maximum of the text
        // alone.
        f.varying = true;
        break;
      case HostType::Decimal:
        f.code = field::kPacked;
        f.length = c.type.ByteLength();
        f.scale = c.type.scale;
        break;
      case HostType::Numeric:
        f.code = field::kZoned;
        f.length = c.type.ByteLength();
        f.scale = c.type.scale;
        break;
      case HostType::Smallint:
        f.code = field::kBin;
        f.length = 2;
        break;
      case HostType::Integer:
        f.code = field::kBin;
        f.length = 4;
        break;
      case HostType::Float: throw CRefusal{5, messages::FieldNotTransferable(c.name, c.type.Name())};
      case HostType::Date:
        f.code = field::kDate;
        // AppendDataRecord pads the formatted date to this length, hence the need for the same
        // formats there.
        f.length = static_cast<std::uint16_t>(DateLength(formats));
        break;
      case HostType::Time:
        f.code = field::kTime;
        f.length = kTimeLength;
        break;
      case HostType::Timestamp:
        f.code = field::kTimestamp;
        f.length = kTimestampLength;
        break;
    }
    fields.push_back(std::move(f));
  }
  // Checked on the sum, since columns that fit one by one can still exceed the limit together.
  std::size_t length = RecordLength(fields);
  if (length > kMaxTransferRecord) throw CRefusal{5, messages::RecordTooLong(length, kMaxTransferRecord)};
  return fields;
}

std::array<std::uint8_t, 35> FieldDescription(const TransferField& f) {
  std::array<std::uint8_t, 35> d{};
  d[field::kTypeAt] = f.code;
  // Fields with a scale have a one-byte length. The others have two bytes, low byte first, unlike
  // the numbers in the records: 300 is 2C 01.
  if (field::HasScale(f.code)) {
    d[field::kLengthAt] = static_cast<std::uint8_t>(f.length);
    d[field::kScaleAt] = f.scale;
  } else {
    d[field::kLengthAt] = static_cast<std::uint8_t>(f.length);
    d[field::kLengthAt + 1] = static_cast<std::uint8_t>(f.length >> 8);
  }
  std::fill_n(d.begin() + field::kNameAt, field::kNameSize, ' ');
  // A longer name is cut to kNameSize; a shorter one keeps the blanks filled in above.
  std::copy_n(f.name.begin(), std::min(f.name.size(), field::kNameSize), d.begin() + field::kNameAt);
  d[33] = ' ';
  d[field::kFlagsAt] =
      static_cast<std::uint8_t>((f.nullable ? field::kNullable : 0) | (f.varying ? field::kVarying : 0));
  return d;
}

// One indicator byte per field plus the widths: CHAR(10), VARCHAR(20) and INTEGER make 3 + 10 + 22
// + 4 = 39.
std::size_t RecordLength(const std::vector<TransferField>& fields) {
  std::size_t n = fields.size();
  for (const auto& f : fields) n += f.Width();
  return n;
}

void AppendDataRecord(sqlite3_stmt* s, const std::vector<TransferField>& fields, const CHostCodePage& page,
                      const SessionFormats& formats, std::vector<std::uint8_t>& out) {
  // Gathered aside because the indicators follow the last field. If a value throws, out keeps the
  // fields already written, so the caller must discard it.
  std::vector<std::uint8_t> indicators;
  indicators.reserve(fields.size());
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const TransferField& f = fields[k];
    const int i = static_cast<int>(k);
    bool isNull = sqlite3_column_type(s, i) == SQLITE_NULL;
    // The requester was told that this field has no NULLs, so one found in storage is an error,
    // not an indicator.
    if (isNull && !f.nullable) throw sqlcodes::NullNotAllowed(f.name);
    indicators.push_back(isNull ? xferlib::kNullIndicator : xferlib::kValueIndicator);
    std::size_t start = out.size();
    switch (f.type.type) {
      case HostType::Char:
        // Counts characters of the UTF-8 value, not its bytes, so an accented letter takes one
        // place.
        if (!isNull && Utf8Length(ValueText(s, i)) > f.length) throw sqlcodes::ValueTooLong(f.name);
        page.AppendEbcdicPadded(isNull ? "" : ValueText(s, i), f.length, out);
        break;
      case HostType::Varchar: {
        std::vector<std::uint8_t> text;
        if (!isNull) page.AppendEbcdic(ValueText(s, i), text);
        if (text.size() > f.length) throw sqlcodes::ValueTooLong(f.name);
        PutBigEndian(out, static_cast<std::uint32_t>(text.size()), 2);
        out.insert(out.end(), text.begin(), text.end());
        // Fills up from the field's start: AB in a VARCHAR(5) is 00 02 C1 C2 00 00 00. A NULL is
        // all zeros, its length included.
        out.resize(start + f.Width(), 0x00);
        break;
      }
      case HostType::Decimal:
      case HostType::Numeric: {
        DecimalDigits d = DecimalValue(s, i, f, isNull);
        if (f.type.type == HostType::Decimal)
          AppendPacked(d, out);
        else
          AppendZoned(d, out);
        break;
      }
      case HostType::Smallint:
        // The range was checked before the cast, so dropping the upper two bytes loses nothing: -1
        // gives FF FF.
        PutBigEndian(out, static_cast<std::uint32_t>(isNull ? 0 : IntegerValue(s, i, f, -32768, 32767)), 2);
        break;
      case HostType::Integer:
        PutBigEndian(out, static_cast<std::uint32_t>(isNull ? 0 : IntegerValue(s, i, f, -2147483648LL, 2147483647LL)),
                     4);
        break;
      case HostType::Float: throw sqlcodes::Conversion(f.name);  // never described
      case HostType::Date:
        // A NULL skips both check and formatting, as an empty text is no valid date; padding makes
        // it blanks.
        page.AppendEbcdicPadded(isNull ? "" : FormatDate(DateTimeValue(s, i, f), formats), f.length, out);
        break;
      case HostType::Time:
        page.AppendEbcdicPadded(isNull ? "" : FormatTime(DateTimeValue(s, i, f), formats), f.length, out);
        break;
      case HostType::Timestamp: page.AppendEbcdicPadded(isNull ? "" : DateTimeValue(s, i, f), f.length, out); break;
    }
  }
  out.insert(out.end(), indicators.begin(), indicators.end());
}

}  // namespace testhost::transfer
