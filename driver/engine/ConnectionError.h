// The report of a failed connect for SQLDriverConnect and the connect dialog.
#pragma once

#include "platform/WinTypes.h"

class CConnection;

// Re-posts the connection's failed connect with the host library's text (08004) in the
// wording the data source's SelectQueryType and ReadOnly keys choose, and, with an owner
// window, shows it in a box captioned "Driver Connection Error!".
void ShowConnectionError(HWND owner, CConnection& connection);
