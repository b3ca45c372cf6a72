// Connect, package binding and authorisation: the work of DRDA_Connect, run inside its frame
// (drda/EntryFrame.h).
#pragma once

#include <cstdint>

#include "drda/DrdaClientApp.h"
#include "drda/EntryFrame.h"

namespace drda {

// The whole connect: the LU-alias session, a connection to share or a new conversation, the
// connect chain, and the package bind with its GRANT when the host lacks the package. A connect
// that fails leaves no connection behind and writes -1 to the handle.
void Connect(CEntryFrame& frame, const CConnectArguments& arguments, std::int32_t* handle);

// True when a name can stand in SQL text as a host object name: 1 to 10 letters, digits, $, #, @, _.
bool IsHostName(const char* name);

}  // namespace drda
