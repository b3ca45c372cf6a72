#include "drda/TraceHooks.h"

namespace drda {
namespace {
CNullTraceSink g_nullSink;
ITraceSink* g_sink = &g_nullSink;
}  // namespace

ITraceSink& Trace() { return *g_sink; }
bool TraceActive() { return g_sink != &g_nullSink; }
void SetTraceSink(ITraceSink* sink) { g_sink = sink ? sink : &g_nullSink; }

}  // namespace drda
