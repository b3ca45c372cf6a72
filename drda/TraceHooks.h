// The points where the DRDA and APPC traces write: every buffer sent and received, every row
// read, every APPC verb with its results, and the translation tables obtained. Each trace has
// one writer per process, which exists only while its switch in VQ400.INI is on; a call site
// asks for the writer and does nothing when there is none, so a trace that is off costs one
// test of a pointer. Passwords never reach a writer: the verb records have no place for them.
#pragma once

#include <memory>

#include "drda/AppcTrace.h"
#include "drda/DrdaTrace.h"

namespace drda {

namespace tracedetail {
extern CDrdaTrace* g_drdaTrace;
extern CAppcTrace* g_appcTrace;
}  // namespace tracedetail

inline CDrdaTrace* DrdaTrace() { return tracedetail::g_drdaTrace; }
inline CAppcTrace* AppcTrace() { return tracedetail::g_appcTrace; }

// Makes the given writers the process's (null: that trace is off), deleting the previous ones.
void SetTraceWriters(std::unique_ptr<CDrdaTrace> drda, std::unique_ptr<CAppcTrace> appc);

// The start of the library: reads the switches APPCTrace and DRDATrace and the file name
// TraceFile of "DRDA TRACE SECTION" in VQ400.INI, and when a switch is on creates the file
// anew (the user's alone, never through a link), writes its header line and makes the writers
// asked for. Answers the APPC trace writer, to be handed to VQALIA32, or null.
CAppcTrace* StartTraceWriters();
// The end of the library: the writers are deleted.
void EndTraceWriters();

}  // namespace drda
