/*
 * Moves rows between an ordered map and a list of detached map nodes. Store overwrites a kept row
 * in place, or else refills a detached node, and creates a node when none is spare. Rows leave
 * from the front of the map, lowest number first.
 */
#include "driver/engine/RowCache.h"

#include <utility>

namespace {

// Enough freed rows to serve a rowset of the usual sizes without allocating.
constexpr std::size_t kMostSpares = 128;

}  // namespace

const CRowBuffer* CRowCache::Find(std::int32_t row) const {
  auto it = rows_.find(row);
  return it == rows_.end() ? nullptr : &it->second;
}

void CRowCache::Store(std::int32_t row, std::span<const std::uint8_t> data, std::span<const std::uint16_t> columnEnds,
                      std::int32_t currentRow) {
  if (auto it = rows_.find(row); it != rows_.end()) {
    it->second.Assign(data, columnEnds, currentRow);
    return;
  }
  if (spares_.empty()) {
    rows_.emplace(row, CRowBuffer(data, columnEnds, currentRow));
    return;
  }
  Rows::node_type node = std::move(spares_.back());
  spares_.pop_back();
  // The key may change because the node is outside the map; insert then files it under the new
  // number.
  node.key() = row;
  node.mapped().Assign(data, columnEnds, currentRow);
  rows_.insert(std::move(node));
}

void CRowCache::Release(Rows::node_type node) {
  if (spares_.size() < kMostSpares) spares_.push_back(std::move(node));
}

void CRowCache::DropBelow(std::int32_t row) {
  while (!rows_.empty() && rows_.begin()->first < row) Release(rows_.extract(rows_.begin()));
}

void CRowCache::Forget() {
  while (!rows_.empty()) Release(rows_.extract(rows_.begin()));
  // The inUse flag and the two left counters are not reset here.
  hostRows = 0;
  endSeen = false;
  readAgain = false;
  savedRow = {};
}
