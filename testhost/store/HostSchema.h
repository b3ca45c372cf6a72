// The host's schema as first-class data: libraries (collections) of physical and logical files
// whose columns carry host types, key fields, authorities per user and the SQL packages bound on
// the host. The catalog files of the host are generated from these records (CatalogFiles.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "testhost/data/HostTypes.h"

namespace testhost {

inline constexpr const char* kPublicUser = "*PUBLIC";

struct HostColumn {
  std::string name;
  HostColumnType type;
  bool nullable = true;
  std::string heading;  // column heading (label)
  std::string text;     // column text (remarks)
};

struct HostKeyField {
  std::string column;
  bool descending = false;
};

struct HostFile {
  std::string library;
  std::string name;
  std::string text;
  std::string owner;
  std::vector<HostColumn> columns;
  std::vector<HostKeyField> key;  // empty: an arrival-sequence file
  bool uniqueKey = false;
  // A logical file: the physical file of the same library whose records it shows under a key of
  // its own; empty for a physical file.
  std::string basedOn;

  const HostColumn* FindColumn(std::string_view column) const;
};

struct HostLibrary {
  std::string name;
  std::string text;
  std::string owner;
};

enum class ObjectType : std::uint8_t { Library, File, Package };
const char* ObjectTypeName(ObjectType type);  // "LIB", "FILE", "SQLPKG"

// Authority of one user to one object. For a library, read is the right to use its objects
// and add the right to create objects in it; for a package, read is the right to run it.
struct Authority {
  bool read = false;
  bool add = false;
  bool update = false;
  bool del = false;
  bool grantOption = false;

  static Authority All() { return {true, true, true, true, true}; }
  static Authority ReadOnly() { return {true, false, false, false, false}; }
  Authority operator|(const Authority& o) const {
    return {read || o.read, add || o.add, update || o.update, del || o.del, grantOption || o.grantOption};
  }
  bool operator==(const Authority&) const = default;
};

struct HostAuthority {
  ObjectType type = ObjectType::File;
  std::string library;
  std::string object;  // the library's own name for ObjectType::Library
  std::string user;    // a user profile or *PUBLIC
  Authority authority;
};

// One SQL package: named by collection and name on this host's relational database.
struct HostPackage {
  std::string collection;
  std::string name;
  std::vector<std::uint8_t> consistencyToken;  // 8 bytes
  std::string owner;
  std::uint16_t isolation = 0;        // the DDM isolation code point it was bound with
  std::string defaultCollection;      // DFTRDBCOL: where unqualified names resolve
  std::string title;
  std::uint16_t maxSection = 0;
  std::vector<std::string> sections;  // statement text of section n at index n - 1
};

// A value as given to or read from storage.
using HostValue = std::variant<std::monostate, std::int64_t, double, std::string>;

}  // namespace testhost
