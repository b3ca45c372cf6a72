// The store of the driver's SQLGetInfo answers, and SQLGetFunctions.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>

class CConnection;

class CGetInfo {
 public:
  // The store with the driver's fixed answers.
  CGetInfo();

  // Store one answer; a type whose answer is of another kind, or that is not answered, is ignored.
  void SetInfoShort(SQLUSMALLINT type, std::uint16_t value);
  void SetInfoLong(SQLUSMALLINT type, std::uint32_t value);
  void SetInfoString(SQLUSMALLINT type, std::string text);

  // SQLGetInfo's answer written to the outputs: SQL_SUCCESS, or SQL_SUCCESS_WITH_INFO when it
  // was cut to fit. With a connection, failures are posted on it and thrown; without one (the
  // driver's own reads) nothing is posted or thrown and an unanswered type writes nothing.
  SQLRETURN GetInfoValue(CConnection* connection, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue,
                         SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue) const;

  // A 16-bit answer as the driver reads it (0 for a type without one).
  std::uint16_t ShortAnswer(SQLUSMALLINT type) const;
  // SQL_TXN_CAPABLE for a connection, or without one.
  SQLUSMALLINT TransactionCapable(const CConnection* connection) const;

 private:
  using Answer = std::variant<std::string, std::uint16_t, std::uint32_t>;
  // The answer for a type, the connection's values in place of the stored ones; null when
  // the type is not answered.
  const Answer* Find(const CConnection* connection, SQLUSMALLINT type, Answer& fromConnection) const;

  std::unordered_map<SQLUSMALLINT, Answer> answers_;
};

// The ODBC functions that the driver exports, by SQL_API number.
std::span<const SQLUSMALLINT> ExportedFunctions();

// SQLGetFunctions core: the answer for one function, or for all (SQL_API_ALL_FUNCTIONS, 100
// entries), written to pfExists; refusals are posted on the connection and thrown.
void GetFunctions(CConnection& connection, SQLUSMALLINT fFunction, SQLUSMALLINT* pfExists);
