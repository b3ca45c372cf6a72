// The report of a failed connect for SQLDriverConnect and the connect dialog.
#pragma once

#include "platform/WinTypes.h"

class CConnectionView;
class CHostLibraries;

// Re-posts the connection's failed connect with the host library's text (08004) in the
// wording the data source's SelectQueryType and ReadOnly keys choose, and, with an owner
// window, shows it in a box captioned "Driver Connection Error!".
// The DRDA library's text comes from its DRDA_ErrorMsg.
void ShowConnectionError(HWND owner, CConnectionView& connection, CHostLibraries& libraries);
