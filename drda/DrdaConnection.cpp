/*
 * Keeps a connection's cursors in numbered slots and gathers each cursor's received query data
 * into one run. A section number is the slot index plus 1, with 0 meaning none.
 */
#include "drda/DrdaConnection.h"

#include <cstring>

namespace drda {

void CDrdaCursor::ResetQuery() {
  queryOpen = 0;
  nextRow = 0;
  dataEnd = 0;
  haveData = false;
  atEnd = false;
  endedWithError = false;
  format = CQueryFormat();
  blocks.clear();
}

// Closes the gaps between blocks: with target 0, blocks 10-30 and 40-50 end up at 0-20 and 20-30,
// and dataEnd is 30. Source and target may overlap, hence memmove.
bool CDrdaCursor::TakeBlocks(std::uint32_t target) {
  if (blocks.empty()) return false;
  std::uint32_t to = target;
  for (const CBlock& b : blocks) {
    std::uint32_t n = b.end - b.start;
    if (n > 0 && to != b.start) std::memmove(Data() + to, Data() + b.start, n);
    to += n;
  }
  blocks.clear();
  nextRow = 0;
  dataEnd = to;
  haveData = true;
  return true;
}

void CDrdaCursor::TakeDescriptor(CDdmReader descriptor) {
  queryOpen = 1;
  ApplyColumnFormats(columns, ParseQrydsc(descriptor, format, columns.size()));
}

CDrdaConnection::CDrdaConnection(std::uint16_t providerKind) : CAppcConversation(providerKind) {}

CDrdaConnection::~CDrdaConnection() = default;

// No top-level windows belong to a library process on Linux: the session's window, where the
// provider has one.
AppcWindow CDrdaConnection::GetOwnerWindow() { return Provider().SessionWindow(); }

// Reuses the lowest free slot before adding one; 0 means all sections are taken.
std::uint16_t CDrdaConnection::AllocateCursor() {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i]) {
      slots_[i] = std::make_unique<CDrdaCursor>();
      return static_cast<std::uint16_t>(i + 1);
    }
  }
  if (slots_.size() >= kMaxSections) return 0;
  slots_.push_back(std::make_unique<CDrdaCursor>());
  return static_cast<std::uint16_t>(slots_.size());
}

// The slot stays, empty, so other section numbers do not shift.
void CDrdaConnection::ReleaseCursor(std::uint16_t section) {
  if (section == 0 || section > slots_.size()) return;
  slots_[section - 1].reset();
}

CDrdaCursor* CDrdaConnection::Cursor(std::uint32_t section) {
  // Only the low 16 bits count: 0x10002 finds section 2.
  section &= 0xFFFF;
  if (section == 0 || section > slots_.size()) return nullptr;
  return slots_[section - 1].get();
}

}  // namespace drda
