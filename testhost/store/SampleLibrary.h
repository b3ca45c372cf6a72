// The sample library the host creates on first start, so that a new user can query at once:
// QIWS/QCUSTCDT, a customer file in the style of the host's sample, and QIWS/ALLTYPES with a
// column of every host type, null values and edge values.
#pragma once

#include <string>

#include "testhost/store/HostDatabase.h"

namespace testhost {

inline constexpr const char* kSampleLibrary = "QIWS";

// Creates the library and its files when the library does not exist yet.
void CreateSampleLibrary(CHostDatabase& db, const std::string& owner);

}  // namespace testhost
