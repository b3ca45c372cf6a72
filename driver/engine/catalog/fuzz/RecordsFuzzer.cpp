// Catalog records as the host might send them: the first byte picks the reader, the rest is
// the record (any length, so fields past its end, name lengths above their field, zoned ids
// with non-digits and EXTRACT names without a separator all come up). Each record read is fed
// to a key cache as GetIndexes does, and the cache's answers are walked.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver/engine/catalog/CatalogRecords.h"
#include "driver/engine/catalog/KeyCache.h"

namespace {

void Translate(char* destination, const char* source, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) destination[i] = static_cast<char>(source[i] ^ 0x80);
}

catalog::CKeyCache& Cache() {
  static catalog::CKeyCache cache;
  if (cache.files.size() > 1000) cache = {};
  return cache;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const hostvalues::TextTranslator toAnsi = Translate;
  // A copy of exactly the record's bytes, so that a read past them is seen.
  const std::vector<std::uint8_t> bytes(data + 1, data + size);
  const catalog::RecordBytes record(bytes.data(), bytes.size());
  catalog::CKeyCache& cache = Cache();
  catalog::CFileKeys& keys = cache.files[catalog::FileKey("LIB", "FILE")];
  keys.fileName = "FILE";
  switch (data[0] % 10) {
    case 0: (void)catalog::ReadSqlFormRecord(record, toAnsi); break;
    case 1: (void)catalog::ReadFieldFormRecord(record, toAnsi); break;
    case 2:
      (void)catalog::ReadTableRecordNames(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      break;
    case 3:
    case 4:
      if (auto r = catalog::ReadKeyFileRecord(record, data[0] % 10 == 4, toAnsi))
        keys.indexes.emplace_back(r->file, r->unique, r->identifier);
      break;
    case 5:
      if (auto r = catalog::ReadDependencyRecord(record, toAnsi))
        cache.files[catalog::FileKey("LIB", r->basedOn)].indexes.emplace_back(r->dependent, ' ');
      break;
    case 6:
    case 7:
      if (auto r = catalog::ReadKeyColumnRecord(record, data[0] % 10 == 7, toAnsi)) {
        if (keys.indexes.empty()) keys.indexes.emplace_back("FILE", 'U');
        keys.indexes.front().AddKeyColumn({r->field, r->ordering, r->position});
      }
      break;
    case 8:
      if (auto r = catalog::ReadUniqueFlagRecord(record, toAnsi))
        if (!keys.indexes.empty()) keys.indexes.back().unique = r->unique;
      break;
    default: (void)catalog::ZonedIdText(record); break;
  }
  keys.loaded = true;
  if (const catalog::CIndexInfo* index = keys.PrimaryIndex())
    for (const catalog::CKeyColumnName& column : index->keyColumns) (void)column.fieldName.size();
  if (keys.indexes.size() > 300) cache.ForgetLibrary("LIB");
  return 0;
}
