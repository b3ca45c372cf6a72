// The points where the DRDA and APPC traces write: every buffer sent and received, every column
// of a row read, every APPC verb with its results, and the translation tables obtained. The
// library calls the process's trace sink at each point; without a trace the sink does nothing.
// Passwords are never handed to a sink in clear: the verb hooks carry them masked.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace drda {

class CDrdaColumn;

class ITraceSink {
 public:
  virtual ~ITraceSink() = default;
  // "SendDataDRDA Buffer" before every send, "ReceiveAndWaitDRDA Buffer" after every receive.
  virtual void DrdaBlock(std::string_view label, std::span<const std::uint8_t> data) = 0;
  // Before each column of a row (column null) and after it, with the row's bytes so far.
  virtual void DrdaColumn(std::span<const std::uint8_t> row, const CDrdaColumn* column, unsigned index,
                          std::uint32_t columnStart) = 0;
  // One APPC verb and what it answered; text fields already masked.
  virtual void AppcVerb(std::string_view verb, std::string_view details, std::uint16_t primary,
                        std::uint32_t secondary) = 0;
  virtual void AppcTable(std::string_view label, std::span<const std::uint8_t> table) = 0;
};

class CNullTraceSink final : public ITraceSink {
 public:
  void DrdaBlock(std::string_view, std::span<const std::uint8_t>) override {}
  void DrdaColumn(std::span<const std::uint8_t>, const CDrdaColumn*, unsigned, std::uint32_t) override {}
  void AppcVerb(std::string_view, std::string_view, std::uint16_t, std::uint32_t) override {}
  void AppcTable(std::string_view, std::span<const std::uint8_t>) override {}
};

// The process's sink: the null sink until a trace is started.
ITraceSink& Trace();
bool TraceActive();
void SetTraceSink(ITraceSink* sink);  // null: back to the null sink

}  // namespace drda
