// The transfer service's catalog requests and the records they answer (layouts in
// common/TransferLibrary.h, xferlib::extract):
//
//   EXTRACT TABLES                       the libraries the user may use
//   EXTRACT TABLES LIB/ | LIB/FILE | LIB/PREFIX* | FILE | PREFIX*
//                                        the files of the library (or of every library the
//                                        user may use) that the user has an authority to
//   EXTRACT TABLES(AUT) [LIB/...]        the same, with the user's authorities
//   EXTRACT COLUMNS LIB/FILE | FILE      the fields of one file (without a library: the first
//                                        library, by name, that holds it)
//
// Keywords and names are taken without regard to case; a '*' ends a generic name, "*ALL" is
// every file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testhost/store/HostDatabase.h"

namespace testhost::transfer {

enum class ExtractKind { Libraries, Tables, Authorities, Columns };

struct ExtractRequest {
  ExtractKind kind = ExtractKind::Libraries;
  std::string library;   // empty: every library the user may use
  std::string file;      // empty: every file
  bool generic = false;  // file is a prefix
};

struct ExtractRecord {
  std::vector<std::uint8_t> bytes;
  std::uint16_t firstFieldLength = 0;
};

// Whether the text is an EXTRACT request (its first word).
bool IsExtractText(std::string_view text);
// Throws CRefusal for an EXTRACT text it cannot read.
ExtractRequest ParseExtract(std::string_view text);
// The records for the user; throws CRefusal for a library or file that is not there or not the
// user's to see. The caller holds the database's mutex.
std::vector<ExtractRecord> RunExtract(const ExtractRequest& request, const CHostDatabase& db, const std::string& user,
                                      const CHostCodePage& page);

}  // namespace testhost::transfer
