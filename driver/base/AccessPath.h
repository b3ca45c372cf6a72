// How a statement reaches the host: the engine keeps a statement's configured path and
// automatic choice, the translator reads and sets them.
#pragma once

#include <cstdint>

enum class AccessPath : std::int16_t {
  Automatic = 0,
  Drda = 1,
  Transfer = 2,
  RemoteSql = 3,  // never produced: the remote-SQL interface is not available
};
