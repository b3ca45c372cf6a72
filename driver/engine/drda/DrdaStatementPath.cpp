// The DRDA statement path: preparing, opening and closing a query's cursor. Not built yet: each
// operation fails as an unavailable host library.
#include "driver/engine/HostEngine.h"

void CHostEngine::PrepareSelectDrda(CStatementView& statement) { ThrowHostLibraryUnavailable(statement); }

void CHostEngine::OpenCursorDrda(CStatementView& statement) { ThrowHostLibraryUnavailable(statement); }

void CHostEngine::CloseCursorDrda(CStatementView& statement, int) { ThrowHostLibraryUnavailable(statement); }
