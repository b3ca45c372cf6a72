// What the engine's dispatch decides from a statement's text and kind, as plain functions: the
// test for the table MSysConf (whose queries answer an empty result without reaching the host)
// and what each StatementKind is sent as.
#pragma once

#include <cstdint>
#include <string_view>

// Whether the text names the table MSysConf, in any letter case: as a name of its own (alone,
// qualified or delimited), not inside a string literal and not as part of a longer name. Only
// the characters of the view are read.
bool NamesMSysConf(std::string_view text);

// What the dispatch does with a statement of a kind.
enum class KindDispatch {
  Query,         // 1: sent by its access path
  Refused,       // 2 to 15 and 30 to 32: would change the host; the driver is read-only
  Catalog,       // 16 to 29: the catalog operations made its rows; nothing to send
  Unclassified,  // 0 and every other value: no statement the driver can run
};
KindDispatch DispatchOfKind(std::int16_t kind);

// The result column count of a catalog kind (16 to 29); -1 for every other kind.
std::int16_t CatalogColumnCount(std::int16_t kind);
