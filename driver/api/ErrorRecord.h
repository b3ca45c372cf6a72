// The one diagnostic that every environment, connection and statement keeps.
#pragma once

#include <sql.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class CErrorRecord {
 public:
  struct Diagnostic {
    std::string state;
    SQLINTEGER native = 0;
    std::string message;
  };

  // Posts texts (host errors).
  void SetError(std::string_view state, SQLINTEGER native, std::string_view message);
  // Posts a SQLSTATE and a message of the string table by id.
  void SetErrorIds(int stateId, SQLINTEGER native, int messageId);
  // A record holds a diagnostic when its SQLSTATE is not empty and does not begin with '*'.
  bool HasError() const;
  void Reset();

  std::string GetState() const;
  SQLINTEGER GetNative() const;
  std::string GetMessage() const;

  // Hands the diagnostic out once (SQLError) and clears the record.
  std::optional<Diagnostic> Take();

 private:
  std::string StateLocked() const;
  std::string MessageLocked() const;
  bool HasErrorLocked() const;

  // SQLError reads records without the API lock.
  mutable std::mutex mutex_;
  // Posts from the string table keep their ids (no copy); text posts keep their texts.
  int stateId_ = 0;
  int messageId_ = 0;
  std::string state_ = "*";
  std::string message_ = "*";
  SQLINTEGER native_ = 0;
};
