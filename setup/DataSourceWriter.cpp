/*
 * Turns a filled SetupParams into the keys of one data source, for both the dialog and the silent
 * call. The checks come first and throw before the installer is asked to write. Then the name is
 * registered, the old keys are put back, and the new values are written over them. In a rename the
 * old name is removed last, so a write that throws earlier leaves the old data source in place.
 * The query type, read-only and router values decide by their first character which dependent keys
 * are written or removed.
 */
#include "setup/DataSourceWriter.h"

#include <odbcinst.h>

#include "common/Names.h"
#include "platform/AsciiText.h"
#include "setup/OdbcIni.h"
#include "setup/SetupException.h"

namespace setup {
namespace {

// Choice values carry their code in front, as in "1 - Read Only", so one character settles the
// case; an empty value matches no code.
bool BeginsWith(const std::string& value, char c) { return !value.empty() && value.front() == c; }

}  // namespace

// Looks through the slots in index order and stops at the first hit. Slots that were not given are
// searched too, and a lone carriage return counts as a line break.
int FindValueWithLineBreak(const SetupParams& params) {
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (params.slots[slot].text.find_first_of("\r\n") != std::string::npos) return slot;
  return -1;
}

void CheckValues(const SetupParams& params) {
  int slot = FindValueWithLineBreak(params);
  if (slot < 0) return;
  throw CSetupException(ODBC_ERROR_INVALID_KEYWORD_VALUE,
                        "The value of " + std::string(AttributeKeyword(static_cast<AttributeSlot>(slot))) +
                            " holds a line break, which ODBC.INI cannot keep. Nothing was written.");
}

bool WouldReplaceAnother(const SetupParams& params) {
  const std::string& dsn = params.Text(kSlotDsn);
  if (dsn.empty()) return false;
  // Saving "Sales" as "SALES" during a configure is the same source. Adding "Sales" while that
  // section exists is a replacement, even though the name at entry is equal.
  bool sameSource = !params.add && !params.nameAtEntry.empty() && platform::EqualIgnoringCase(dsn, params.nameAtEntry);
  return !sameSource && odbcini::SectionExists(dsn);
}

void WriteDataSource(HWND window, SetupParams& params, const WriteOptions& options) {
  const bool interactive = window != nullptr;
  // A dialog save counts every slot as given, so a field the user emptied is written as an empty
  // value instead of being skipped.
  auto given = [&](AttributeSlot slot) { return interactive || params.Given(slot); };
  const std::string dsn = params.Text(kSlotDsn);

  if (params.add && dsn.empty()) throw CSetupException(ODBC_ERROR_INVALID_NAME, "No data-source name was given.");
  // Must stay ahead of the first installer write, so that a refused value leaves ODBC.INI as it
  // was.
  CheckValues(params);
  if (!options.replaceExisting && WouldReplaceAnother(params)) {
    throw CSetupException(ODBC_ERROR_CREATE_DSN_FAILED,
                          "A data source named \"" + dsn + "\" already exists; it was left unchanged.");
  }

  // Registering the name empties its section: keep what is there to write it back, so keys this
  // call does not set (the driver's LastUser and OptSelectFlag, the translation keys, other
  // tools' keys) survive a configure or a rename.
  std::vector<std::pair<std::string, std::string>> kept;
  if (!params.add && !params.nameAtEntry.empty()) {
    // Read under the name at entry, not the new one, so a rename carries the keys over. "Driver"
    // is left out because registering the name writes it afresh from params.
    for (auto& [key, value] : odbcini::ReadSection(params.nameAtEntry))
      if (!platform::EqualIgnoringCase(key, "Driver")) kept.emplace_back(key, value);
  }

  odbcini::WriteDataSourceName(dsn, params.driver);
  // Goes before the writes below: a key found in both ends with the new value.
  for (const auto& [key, value] : kept) odbcini::Write(dsn, key, value);

  auto write = [&](std::string_view key, AttributeSlot slot) {
    if (given(slot)) odbcini::Write(dsn, key, params.Text(slot));
  };
  // Works in a dialog save alone. A silent call that changes a choice leaves the keys of the
  // former choice in the section.
  auto remove = [&](std::string_view key) {
    if (interactive) odbcini::Write(dsn, key, std::nullopt);
  };

  write(names::kKeyDescription, kSlotDescription);
  write(names::kKeyServer, kSlotServer);
  write(names::kKeyDatabase, kSlotDatabase);
  write(names::kKeySelectQueryType, kSlotSelectQueryType);

  if (given(kSlotReadOnly)) {
    write(names::kKeyReadOnly, kSlotReadOnly);
    // A read-only source keeps no commit level; with the dialog's "1 - Read Only" the key is
    // removed.
    if (BeginsWith(params.Text(kSlotReadOnly), '1')) remove(names::kKeyCommitLevel);
    else write(names::kKeyCommitLevel, kSlotCommitLevel);
  }

  if (given(kSlotSelectQueryType)) {
    // Code 3 uses the buffer length and select-for-update keys, other codes the RDB name and
    // router keys. The dialog's "0 - Automatic" takes the second branch.
    if (BeginsWith(params.Text(kSlotSelectQueryType), '3')) {
      write(names::kKeyRemoteSqlBufferLen, kSlotRemoteSqlBufferLen);
      write(names::kKeySelectForUpdate, kSlotSelectForUpdate);
      remove(names::kKeyRdbName);
      remove(names::kKeyAppcRouter);
      remove(names::kKeyLuAlias);
      remove(names::kKeyCodePage);
    } else {
      remove(names::kKeyRemoteSqlBufferLen);
      remove(names::kKeySelectForUpdate);
      write(names::kKeyRdbName, kSlotRdbName);
      if (given(kSlotAppcRouter)) {
        write(names::kKeyAppcRouter, kSlotAppcRouter);
        if (BeginsWith(params.Text(kSlotAppcRouter), '0')) {
          write(names::kKeyLuAlias, kSlotLuAlias);
          write(names::kKeyCodePage, kSlotCodePage);
        } else {
          remove(names::kKeyLuAlias);
          remove(names::kKeyCodePage);
        }
        write(names::kKeyCodePage, kSlotCodePage);
        write(names::kKeySdk, kSlotSdk);
      }
    }
  }

  // The dialog has no translation controls: the translation keys change only when the attribute
  // string names a translator.
  if (params.Given(kSlotTranslateName)) {
    if (!params.Text(kSlotTranslateName).empty()) {
      odbcini::Write(dsn, names::kKeyTranslationName, params.Text(kSlotTranslateName));
      odbcini::Write(dsn, names::kKeyTranslationDll, params.Text(kSlotTranslateDll));
      odbcini::Write(dsn, names::kKeyTranslationOption, params.Text(kSlotTranslateOption));
    } else {
      // Written directly and not through remove, so a translator given as empty clears the three
      // keys in a silent call too.
      odbcini::Write(dsn, names::kKeyTranslationName, std::nullopt);
      odbcini::Write(dsn, names::kKeyTranslationDll, std::nullopt);
      odbcini::Write(dsn, names::kKeyTranslationOption, std::nullopt);
    }
  }

  // A rename: the data source under its old name goes. An add only proposed that name, which may
  // belong to another data source.
  if (!params.add && !params.nameAtEntry.empty() && !platform::EqualIgnoringCase(params.nameAtEntry, dsn))
    odbcini::RemoveDataSourceName(params.nameAtEntry);
}

}  // namespace setup
