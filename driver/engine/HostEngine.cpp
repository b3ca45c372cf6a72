#include "driver/engine/HostEngine.h"

CEnvironmentData* CHostEngine::CreateEnvironmentData(CEnvironment& environment) {
  return new CEnvironmentData(environment);
}

void CHostEngine::DestroyEnvironmentData(CEnvironmentData* data) { delete data; }

CConnectionData* CHostEngine::CreateConnectionData(CConnection& connection) { return new CConnectionData(connection); }

void CHostEngine::DestroyConnectionData(CConnectionData* data) { delete data; }

CStatementData* CHostEngine::CreateStatementData(CConnection& connection, CStatement& statement) {
  return new CStatementData(connection, statement);
}

void CHostEngine::DestroyStatementData(CStatementData* data) { delete data; }

// The debug switches are read when a statement is checked for a debug stop.
void CHostEngine::ReloadDebugVariables() {}
