// The debug stops that the data source's switches ask for: none is made yet, so every statement
// goes on without a stop.
#include "driver/engine/HostEngine.h"

void CHostEngine::DebugStatement(std::string_view, std::string_view, CStatementView&, int) {}

void CHostEngine::DebugQuery(std::string_view, std::string_view, CStatementView&) {}
