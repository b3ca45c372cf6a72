// The transfer statement path: describing a query through the transfer library and finishing its
// request. Not built yet: each operation fails as an unavailable host library.
#include "driver/engine/HostEngine.h"

void CHostEngine::DescribeTransferQuery(CStatementView& statement, int) { ThrowHostLibraryUnavailable(statement); }

void CHostEngine::CloseTransferRequest(CStatementView& statement) { ThrowHostLibraryUnavailable(statement); }
