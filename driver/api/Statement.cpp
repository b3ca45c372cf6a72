#include "driver/api/Statement.h"

#include "driver/api/Connection.h"
#include "driver/api/DriverApp.h"

CStatement::CStatement(CConnection& connection) : connection_(connection) {
  CDriverEngine& engine = *TheApp().GetEngine();
  data_ = CEngineDataPtr<CStatementData>(engine, engine.CreateStatementData(connection, *this));
}

CStatement::~CStatement() = default;
