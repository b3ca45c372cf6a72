// The engine's data kept beside each environment, connection and statement.
#pragma once

class CEnvironment;
class CConnection;
class CStatement;

class CEnvironmentData {
 public:
  explicit CEnvironmentData(CEnvironment& environment) : environment_(environment) {}
  CEnvironment& Environment() const { return environment_; }

 private:
  CEnvironment& environment_;
};

class CConnectionData {
 public:
  explicit CConnectionData(CConnection& connection) : connection_(connection) {}
  CConnection& Connection() const { return connection_; }

 private:
  CConnection& connection_;
};

class CStatementData {
 public:
  CStatementData(CConnection& connection, CStatement& statement) : connection_(connection), statement_(statement) {}
  CConnection& Connection() const { return connection_; }
  CStatement& Statement() const { return statement_; }

 private:
  CConnection& connection_;
  CStatement& statement_;
};
