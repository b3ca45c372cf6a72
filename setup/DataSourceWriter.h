// Writing a data source's ODBC.INI keys from the SetupParams of a ConfigDSN call.
#pragma once

#include "setup/SetupParams.h"

namespace setup {

struct WriteOptions {
  // The dialog asked the user and may replace another data source of the new name.
  bool replaceExisting = false;
};

// Checks every value that may be written: no line break (it would change the structure of
// ODBC.INI). Throws CSetupException naming the attribute.
void CheckValues(const SetupParams& params);
// The slot whose value holds a line break, or -1.
int FindValueWithLineBreak(const SetupParams& params);

// Registers the data source and writes its keys; window is the dialog (interactive) or null.
// A key is written when the call is interactive or its attribute was given. Keys of the data
// source that this call does not write or remove keep their values, and another data source of
// the new name is not overwritten unless options.replaceExisting. Throws CSetupException.
void WriteDataSource(HWND window, SetupParams& params, const WriteOptions& options = {});

// True when saving params would replace a data source other than the one being configured.
bool WouldReplaceAnother(const SetupParams& params);

}  // namespace setup
