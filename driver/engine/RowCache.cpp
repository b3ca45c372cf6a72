#include "driver/engine/RowCache.h"

const CRowBuffer* CRowCache::Find(std::int32_t row) const {
  auto it = rows_.find(row);
  return it == rows_.end() ? nullptr : &it->second;
}

void CRowCache::Store(std::int32_t row, CRowBuffer buffer) { rows_.insert_or_assign(row, std::move(buffer)); }

void CRowCache::DropBelow(std::int32_t row) { rows_.erase(rows_.begin(), rows_.lower_bound(row)); }

void CRowCache::Forget() {
  rows_.clear();
  hostRows = 0;
  endSeen = false;
  readAgain = false;
  savedRow = {};
}
