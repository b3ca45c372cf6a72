// The 17 DRDA_ entry points of libvqdrda32.so. Each runs its work through the one frame of
// drda/EntryFrame.h, which resets or keeps the process's error state as the entry point says,
// looks up the handle and checks the section, turns the exceptions of the work into the error
// state and answers the return code of the step reached. The work itself lives in
// drda/DrdaConnect.cpp and drda/DrdaStatements.cpp.
#include <cstring>
#include <string>

#include "common/AppcProviders.h"
#include "common/DrdaLibrary.h"
#include "drda/DrdaClientApp.h"
#include "drda/DrdaConnect.h"
#include "drda/DrdaStatements.h"
#include "drda/EntryFrame.h"
#include "platform/Export.h"

using namespace drda;

namespace {

// The frame checks the section before the work runs, so DRDA_DescribeColumn can dereference the
// result of Cursor() without a null test of its own. A new entry point that does the same needs
// this rule too.
constexpr CEntryRules kOnSection{.checkSection = true};
// The entry points that leave the error state to the call before them.
constexpr CEntryRules kStateUntouched{.state = ErrorStateUse::Untouched, .unknownHandleIsOk = true};

// A null pointer has to be caught here because constructing a std::string from one is undefined.
// After this, the connect cannot tell an omitted argument from an empty one.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// The cast keeps the low 16 bits, so 65537 would become 1. The entry points therefore hand the
// frame the value as it came and narrow it only inside the work.
std::uint16_t Section(std::int32_t section) { return static_cast<std::uint16_t>(section); }

}  // namespace

DV_EXPORT_C std::uint16_t DRDA_EbcdicToAnsi(std::int32_t handle, char* destination, const char* source,
                                            std::uint16_t length) {
  // Section 0 stands for no section: AllocateCursor hands out numbers from 1 and answers 0 when
  // none is free.
  return RunOnConnection(handle, 0, kStateUntouched, [&](CEntryFrame& frame, CDrdaConnection& c) {
    frame.SetStep(step::kOk);  // whatever the translation meets
    // With either pointer null nothing is written, and the call still ends on the step set above.
    if (destination && source) c.ToAnsi(destination, source, length);
  });
}

DV_EXPORT_C std::uint16_t DRDA_Connect(std::int32_t providerKind, const char* luAlias, const char* rdbName,
                                       const char* location, const char* mode, const char* typdefnam,
                                       const char* collection, const char* package, const char* userId,
                                       const char* password, std::int32_t* handle, std::uint16_t ccsid,
                                       std::int32_t isolation, std::uint16_t queryBlockSize, std::int32_t allowUpdate) {
  CConnectArguments a;
  a.providerKind = static_cast<std::uint16_t>(providerKind);
  a.luAlias = Text(luAlias);
  a.rdbName = Text(rdbName);
  a.location = Text(location);
  a.mode = Text(mode);
  a.typdefnam = Text(typdefnam);
  a.collection = Text(collection);
  a.package = Text(package);
  a.userId = Text(userId);
  a.password = Text(password);
  a.ccsid = ccsid;
  a.isolation = isolation;
  a.queryBlockSize = queryBlockSize;
  // Any value other than 0 counts as true, here and for the autocommit and release arguments
  // further down.
  a.allowUpdate = allowUpdate != 0;
  // There is no connection to look up yet, so this runs under RunEntry. The handle pointer goes to
  // Connect as it came, without a null test here.
  return RunEntry({}, [&](CEntryFrame& frame) { Connect(frame, a, handle); });
}

DV_EXPORT_C std::uint16_t DRDA_Disconnect(std::int32_t handle) {
  // RunEntry is given no handle, so the work looks the connection up itself. A handle that is not
  // found leaves the provider kind unset and still goes to ReleaseConnection.
  return RunEntry({}, [&](CEntryFrame& frame) {
    frame.SetStep(step::kDisconnect);
    // The provider kind has to be read before the release, because the pointer must not be used
    // once the connection has been given up.
    if (CDrdaConnection* c = App().FindConnection(handle)) frame.SetProviderKind(c->ProviderKind());
    App().ReleaseConnection(handle, appc::kDeallocateAbend);
    // Reached only when the release returns normally; an exception leaves kDisconnect as the step
    // reached.
    frame.SetStep(step::kOk);
  });
}

DV_EXPORT_C std::uint16_t DRDA_PrepareSelect(std::int32_t handle, const char* sql, std::int16_t* section,
                                             std::int16_t* columnCount) {
  // The section is a result of the prepare, not an argument to it, so there is none to check. The
  // last argument and the column count pointer are all that sets this call apart from
  // DRDA_PrepareExecute.
  return RunOnConnection(handle, 0, {}, [&](CEntryFrame& frame, CDrdaConnection& c) {
    PrepareStatement(frame, c, sql, section, columnCount, true);
  });
}

DV_EXPORT_C std::uint16_t DRDA_PrepareExecute(std::int32_t handle, const char* sql, std::int16_t* section) {
  return RunOnConnection(handle, 0, {}, [&](CEntryFrame& frame, CDrdaConnection& c) {
    PrepareStatement(frame, c, sql, section, nullptr, false);
  });
}

DV_EXPORT_C std::uint16_t DRDA_Select(std::int32_t handle, std::int32_t section) {
  return RunOnConnection(handle, section, kOnSection, [&](CEntryFrame& frame, CDrdaConnection& c) {
    OpenQuery(frame, c, Section(section), nullptr, 0, false);
  });
}

DV_EXPORT_C std::uint16_t DRDA_SelectWithParams(std::int32_t handle, std::int32_t section, ParameterEntry* parameters,
                                                std::int32_t count) {
  return RunOnConnection(handle, section, kOnSection, [&](CEntryFrame& frame, CDrdaConnection& c) {
    // The final flag says that parameters belong to the call, so a count of 0 here still differs
    // from DRDA_Select, which passes false.
    OpenQuery(frame, c, Section(section), parameters, count, true);
  });
}

DV_EXPORT_C std::uint16_t DRDA_Execute(std::int32_t handle, std::int32_t section, std::int32_t autocommit,
                                       std::int32_t* rowCount) {
  return RunOnConnection(handle, section, kOnSection, [&](CEntryFrame& frame, CDrdaConnection& c) {
    ExecuteStatement(frame, c, Section(section), autocommit != 0, rowCount, nullptr, 0, false);
  });
}

DV_EXPORT_C std::uint16_t DRDA_ExecuteWithParams(std::int32_t handle, std::int32_t section, std::int32_t autocommit,
                                                 std::int32_t* rowCount, ParameterEntry* parameters,
                                                 std::int32_t count) {
  return RunOnConnection(handle, section, kOnSection, [&](CEntryFrame& frame, CDrdaConnection& c) {
    ExecuteStatement(frame, c, Section(section), autocommit != 0, rowCount, parameters, count, true);
  });
}

DV_EXPORT_C std::uint16_t DRDA_ExecDirect(std::int32_t handle, const char* sql, std::int32_t autocommit,
                                          std::int32_t* rowCount) {
  // ExecuteImmediateCall takes the handle itself and answers the finished return code, so no frame
  // is opened here.
  return ExecuteImmediateCall(handle, sql, autocommit != 0, rowCount);
}

DV_EXPORT_C std::uint16_t DRDA_DescribeColumn(std::int32_t handle, std::int32_t section, std::int32_t column,
                                              ColumnDescription* description) {
  return RunOnConnection(handle, section, kOnSection, [&](CEntryFrame& frame, CDrdaConnection& c) {
    // A negative column becomes a very large unsigned number, -1 for instance 4294967295.
    DescribeColumn(frame, *c.Cursor(Section(section)), static_cast<std::uint32_t>(column), description);
  });
}

DV_EXPORT_C std::uint16_t DRDA_Fetch(std::int32_t handle, std::int32_t section, char** row,
                                     std::uint16_t** columnEnds) {
  // Fetch has rules of its own: it keeps the error state where the other calls on a section use
  // the default, and it alone sets endOfDataIsAStep.
  constexpr CEntryRules kFetch{.state = ErrorStateUse::Keep, .checkSection = true, .endOfDataIsAStep = true};
  return RunOnConnection(handle, section, kFetch, [&](CEntryFrame& frame, CDrdaConnection& c) {
    FetchRow(frame, c, Section(section), row, columnEnds);
  });
}

DV_EXPORT_C std::uint16_t DRDA_Commit(std::int32_t handle) {
  return RunOnConnection(handle, 0, {}, [&](CEntryFrame& frame, CDrdaConnection& c) { CommitWork(frame, c); });
}

DV_EXPORT_C std::uint16_t DRDA_Rollback(std::int32_t handle) {
  return RunOnConnection(handle, 0, {}, [&](CEntryFrame& frame, CDrdaConnection& c) { RollbackWork(frame, c); });
}

DV_EXPORT_C std::uint16_t DRDA_Close(std::int32_t handle, std::int32_t section, std::int32_t release) {
  // A close that comes after its connection has gone is accepted, which lets a caller clean up in
  // either order.
  constexpr CEntryRules kClose{.unknownHandleIsOk = true, .checkSection = true};
  return RunOnConnection(handle, section, kClose, [&](CEntryFrame& frame, CDrdaConnection& c) {
    CloseQuery(frame, c, Section(section), release != 0);
  });
}

DV_EXPORT_C void DRDA_ErrorMsg(char* buffer, std::uint16_t* length) {
  // On entry *length is the size of the buffer. A size of 0 leaves no room even for the
  // terminator, and the truncating branch below would then compute an index of -1.
  if (!buffer || !length || *length == 0) return;
  std::string text;
  bool ok = false;
  // The function returns nothing, so the frame's return code is dropped and ok takes its place. It
  // stays false if building the text throws, and the caller's buffer and length are then left
  // alone.
  RunEntry(kStateUntouched, [&](CEntryFrame&) {
    text = ProcessErrorState().GetErrorText();
    ok = true;
  });
  if (!ok) return;
  // The comparison is strict to leave room for the terminator. A text of 10 characters needs a
  // size of at least 11, and *length then becomes 11, terminator included. With a size of 10, 9
  // characters and the terminator are written and *length stays 10.
  if (text.size() < *length) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    *length = static_cast<std::uint16_t>(text.size() + 1);
  } else {
    std::memcpy(buffer, text.data(), *length - 1u);
    buffer[*length - 1] = '\0';
  }
}

DV_EXPORT_C std::uint16_t DRDA_OSVersion(const char* location, std::int16_t* level) {
  return RunEntry(kStateUntouched, [&](CEntryFrame& frame) {
    frame.SetStep(step::kOk);
    if (!level) return;
    frame.SetStep(step::kSectionFree);  // no connection there, or a server level without a number
    CDrdaConnection* c = App().FindConnectionByLocation(location);
    if (!c) return;
    // The position in this table is the number the caller receives, so "QSQ03005" gives 3.
    // Reordering the entries would change the answers, and adding one means raising the loop's
    // bound of 5 as well.
    static constexpr const char* kLevels[] = {"QSQ02010", "QSQ02020", "QSQ02030", "QSQ03005", "QSQ03010"};
    for (std::int16_t i = 0; i < 5; ++i) {
      if (c->server.prdid == kLevels[i]) {
        *level = i;
        frame.SetStep(step::kOk);
        return;
      }
    }
  });
}
