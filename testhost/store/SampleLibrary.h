// The sample library the host creates on first start, so that a new user can query at once:
// QIWS/QCUSTCDT, a customer file in the style of the host's sample, QIWS/ALLTYPES with a
// column of every host type, null values and edge values, and QIWS/CUSTORD, an order file with a
// unique key of two fields, the unique logical file CUSTORDNUM and the non-unique CUSTORDDAT over
// it, whose authorities differ per user (its owner may do all; OTHER may read and update; nobody
// else may use it).
#pragma once

#include <string>

#include "testhost/store/HostDatabase.h"

namespace testhost {

inline constexpr const char* kSampleLibrary = "QIWS";
inline constexpr const char* kSampleOtherUser = "OTHER";

// Creates the library and its files when the library does not exist yet.
void CreateSampleLibrary(CHostDatabase& db, const std::string& owner);

}  // namespace testhost
