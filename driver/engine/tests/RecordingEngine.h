// An engine whose host paths and debug stops are recorded instead of run, over any engine of the
// tests (the engine on its own, or the driver's in-process test engine): the engine's own
// dispatch decides what is sent where; each path operation notes what it was asked and with
// what, leaves behind what the real one would (a section, an open request, the prepared flag),
// and ends as the test scripts it.
#pragma once

#include <sql.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "driver/base/ODBCException.h"
#include "driver/engine/EngineData.h"
#include "driver/engine/HandleViews.h"

namespace enginetest {

// The values of a statement's bound parameters as a path reads them: "text" for character and
// binary data (up to its length or NUL), the number for LONG and SHORT, "NULL" for
// SQL_NULL_DATA, "<-2>" for a parameter still waiting for its data.
inline std::string ParameterValues(const CStatementView& statement) {
  std::string values;
  for (std::size_t i = 1; i <= statement.ParamBindingSlots(); ++i) {
    if (!values.empty()) values += ",";
    const CParamBinding* p = statement.ParamBinding(static_cast<SQLUSMALLINT>(i));
    if (p == nullptr) continue;
    CParamBindingValues v = p->GetBinding();
    SQLLEN length = v.lengthIndicator ? *v.lengthIndicator : SQL_NTS;
    if (length == SQL_NULL_DATA) {
      values += "NULL";
    } else if (length < 0 && length != SQL_NTS) {
      values += "<" + std::to_string(length) + ">";  // no value yet (data at execution)
    } else if (v.cType == SQL_C_LONG) {
      values += std::to_string(*static_cast<const SQLINTEGER*>(v.value));
    } else if (v.cType == SQL_C_SHORT) {
      values += std::to_string(*static_cast<const SQLSMALLINT*>(v.value));
    } else {
      const char* text = static_cast<const char*>(v.value);
      if (text == nullptr) continue;
      values += length == SQL_NTS ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
    }
  }
  return values;
}

template <class Base>
class CRecordingPaths : public Base {
 public:
  using Base::Base;

  // One path operation as it was called.
  struct Call {
    std::string operation;  // "PrepareSelectDrda", "OpenCursorDrda", "CloseCursorDrda", ...
    int flag = 0;           // the release or open flag
    std::string text;       // the statement's translated text at the call
    std::string values;     // its parameter values (ParameterValues)
    SQLULEN setIndex = 0;   // what the parameter-set index holds at the call (0 without one)
  };
  // How a scripted operation ends: it posts this diagnostic and throws CODBCException(code).
  struct Outcome {
    SQLRETURN code = SQL_ERROR;
    std::string state = "S1000";
    SQLINTEGER native = -99;
    std::string message = "scripted";
  };

  void PrepareSelectDrda(CStatementView& s) override {
    Note(s, "PrepareSelectDrda", 0);
    if (CStatementData* d = s.Data()) {
      d->drdaSection = 1;
      d->preparedAtPrepare = 1;
    }
    End(s, "PrepareSelectDrda");
  }
  void OpenCursorDrda(CStatementView& s) override {
    Note(s, "OpenCursorDrda", 0);
    if (CStatementData* d = s.Data(); d && d->drdaSection == 0) d->drdaSection = 1;
    End(s, "OpenCursorDrda");
  }
  void CloseCursorDrda(CStatementView& s, int release) override {
    Note(s, "CloseCursorDrda", release);
    if (CStatementData* d = s.Data(); d && release != 0) d->drdaSection = 0;
    End(s, "CloseCursorDrda");
  }
  void DescribeTransferQuery(CStatementView& s, int open) override {
    Note(s, "DescribeTransferQuery", open);
    if (CStatementData* d = s.Data()) d->transferRequest = 7;
    End(s, "DescribeTransferQuery");
  }
  void CloseTransferRequest(CStatementView& s) override {
    Note(s, "CloseTransferRequest", 0);
    if (CStatementData* d = s.Data()) d->transferRequest = -1;
    End(s, "CloseTransferRequest");
  }
  void DebugStatement(std::string_view text, std::string_view header, CStatementView&, int fixed) override {
    stops.push_back(std::string(header) + (fixed ? " (fixed): " : ": ") + std::string(text));
  }
  void DebugQuery(std::string_view text, std::string_view title, CStatementView&) override {
    stops.push_back(std::string(title) + ": " + std::string(text));
  }

  // The operations called so far, by name.
  std::vector<std::string> Operations() const {
    std::vector<std::string> names;
    for (const Call& c : calls) names.push_back(c.operation + (c.flag ? "(1)" : ""));
    return names;
  }
  int Count(std::string_view operation) const {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.operation == operation; }));
  }
  void Forget() {
    calls.clear();
    stops.clear();
  }

  std::vector<Call> calls;
  std::vector<std::string> stops;           // "title: text" of each debug stop
  std::map<std::string, Outcome> outcomes;  // scripted ends, by operation; kept until erased

 private:
  void Note(CStatementView& s, const char* operation, int flag) {
    SQLULEN* index = s.ParamSetIndex();
    calls.push_back({operation, flag, std::string(s.TranslatedText()), ParameterValues(s), index ? *index : 0});
  }
  void End(CStatementView& s, const std::string& operation) {
    auto it = outcomes.find(operation);
    if (it == outcomes.end()) return;
    if (!it->second.state.empty()) s.PostErrorText(it->second.state, it->second.native, it->second.message);
    throw CODBCException(it->second.code);
  }
};

}  // namespace enginetest
