// The tests' DRDA library (FakeDrdaLibrary.cpp) as a test drives it: the same library that the
// engine loaded by name ("VQDRDA32.DLL", beside the test program or through DVODBC_LIBDIR),
// reached by its path, with the answers it gives and the calls it noted. Its "EBCDIC" is ANSI
// with the high bit of each byte flipped, so that text the engine forgets to translate reads as
// garbage. (The FakeDrda_ functions of the library drive its connects the same way from C.)
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/DrdaRecords.h"

namespace fakedrda {

// One row as DRDA_Fetch hands it: the row's bytes and the end of each column ([0] = 0).
struct Row {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint16_t> ends;
};

// One parameter as DRDA_SelectWithParams received it: the entry and the value's bytes (its
// length's worth; none for a NULL).
struct SentParameter {
  ParameterEntry entry;
  std::vector<std::uint8_t> value;
};

struct State {
  // Answers. A connect that allows no updates answers readOnlyResult for the next
  // readOnlyFailures connects; one that allows updates answers updateResult.
  std::uint16_t readOnlyResult = 0;
  int readOnlyFailures = 0;
  std::uint16_t updateResult = 0;
  std::int32_t nextHandle = 100;
  std::uint16_t prepareResult = 0;
  std::int16_t section = 3;
  std::vector<ColumnDescription> columns;  // DescribeColumn k answers columns[k-1]
  int undescribedColumn = 0;               // this column is answered 0 with nothing written
  std::uint16_t describeResult = 0;        // the answer for every column when not 0
  std::uint16_t selectResult = 0;
  std::vector<Row> rows;
  std::uint16_t endResult = 511;  // DRDA_Fetch's answer once the rows are used up
  std::uint16_t rowResult = 0;    // DRDA_Fetch's answer with each row
  std::string errorText;
  // What the engine did.
  // "Connect|allow update|result|handle", "Disconnect|handle", "Prepare|text", "Describe|k",
  // "Select|section", "SelectWithParams|section|n", "Fetch", "Close|release", "Translate|n".
  std::vector<std::string> calls;
  std::string call;  // the text FakeDrda_Call hands out
  std::vector<SentParameter> sent;
  std::size_t next = 0;  // the next row to hand out

  void Reset() { *this = State{}; }
  // The library's host encoding of an ANSI text.
  static std::string Host(std::string_view ansi) {
    std::string bytes(ansi);
    for (char& c : bytes) c = static_cast<char>(c ^ 0x80);
    return bytes;
  }
  int Count(std::string_view prefix) const {
    int n = 0;
    for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }
};

// The state of the library that the program loaded from path (beside the test program).
inline State& Library(const std::filesystem::path& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw std::runtime_error("no test DRDA library at " + path.string());
  auto state = reinterpret_cast<State* (*)()>(::dlsym(handle, "FakeDrda_State"));
  if (!state) throw std::runtime_error("the test DRDA library lacks FakeDrda_State");
  return *state();
}

}  // namespace fakedrda
