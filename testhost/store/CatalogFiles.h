// The host's catalog files, generated from the schema of its libraries and kept up to date by
// the store after every change of a library's files. Every user may read them with SELECT, over
// the transfer service or DRDA; no listing of libraries or files shows them.
//
//   QSYS/QADBXDIC   one row per file: DBXFIL, DBXLIB, DBXLFI (the long name), DBXATR ("PF" or
//                   "LF"), DBXTXT, DBXUNQ ('U' a unique key, 'N' a key that is not, NULL an
//                   arrival-sequence file; current release only), DBXIDV (the id of its keyed
//                   access path, 0 without one), DBXNKF (the number of key fields)
//   QSYS/QADBILFI   one row per field, in field order: DBILIB, DBILFI, DBILFL, DBIPOS, DBITYP
//                   (CHAR, VARCHAR, DECIMAL, NUMERIC, SMALLINT, INTEGER, FLOAT, DATE, TIME,
//                   TIMESTMP), DBIILN (the internal length), DBINLN (digits), DBINSC (scale),
//                   DBIRDX (radix, 0 when there is none), DBINUL ('Y' or 'N'), DBITXT
//   QSYS/QADBLDEP   one row per logical file: DBFLIB, DBFFIL (the physical file it is built
//                   over), DBFLDP, DBFFDP (the logical file)
//   QSYS/QADBKATR   one row per key field of a keyed access path (current release only):
//                   DBKLIB, DBKFIL (the file of the access path), DBKFLD, DBKPOS (from 1),
//                   DBKORD ('A' or 'D')
//   LIB/QIDCTP30    one row per keyed access path of the library: Q30IFI (its id), Q30DKA
//                   ('U' unique, else 'N')
//   LIB/QIDCTP51    one row per key field: Q51IFI (the access path's id), Q51IDI (the field's
//                   id), Q51RSQ (its key position, from 1), Q51KVO ('A' or 'D')
//   LIB/QIDCTP10    one row per field of the library's keyed files: Q10IDI, Q10DEN (its name)
//
// Access path and field ids are numbered within their library. The key files name a field by
// its first ten characters, as the field listings do.
//
// The releases before the current one keep no unique flag in QADBXDIC and no QADBKATR: their
// keys are read by access path id from the library's QIDCTP files.
#pragma once

#include <string_view>

namespace testhost {

enum class CatalogRelease { Current, Older };

// The catalog files' release of a host that reports a product id: the ids of the releases before
// QSQ03010 give the older files, any other id the current ones.
CatalogRelease CatalogReleaseOf(std::string_view productId);

inline constexpr const char* kCatalogLibrary = "QSYS";
inline constexpr const char* kFileDictionary = "QADBXDIC";
inline constexpr const char* kFieldDictionary = "QADBILFI";
inline constexpr const char* kFileDependencies = "QADBLDEP";
inline constexpr const char* kKeyFields = "QADBKATR";
inline constexpr const char* kAccessPaths = "QIDCTP30";
inline constexpr const char* kAccessPathKeys = "QIDCTP51";
inline constexpr const char* kAccessPathFields = "QIDCTP10";

}  // namespace testhost
