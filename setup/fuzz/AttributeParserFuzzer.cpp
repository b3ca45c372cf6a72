// Fuzzes the attribute-string parser with arbitrary lists, terminated or not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "setup/SetupParams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string list(reinterpret_cast<const char*>(data), size);
  setup::SetupParams byView;
  setup::ParseAttributes(std::string_view(list), byView);
  // The same list as a C string ends at its first empty entry; give it its terminator.
  std::string terminated = list + std::string(2, '\0');
  setup::SetupParams byPointer;
  setup::ParseAttributes(terminated.c_str(), byPointer);
  for (const auto* p : {&byView, &byPointer})
    for (const auto& slot : p->slots)
      if (slot.text.size() > setup::kMaxValueLength || (!slot.present && !slot.text.empty())) std::abort();
  return 0;
}
