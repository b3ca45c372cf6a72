// The DRDA trace: every buffer sent and received, DSS by DSS, with the names of the commands,
// objects and parameters, package names, SQLCAs, statement texts and column descriptors
// decoded, and every column of every row read. The walk over the buffer is its own: it reads
// no byte beyond what the buffer holds and ends at the first length that cannot be right, so a
// malformed reply is traced as far as it can be and never stops the traced operation.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "drda/Fdoca.h"
#include "drda/TraceFile.h"

namespace drda {

class CAppcConversation;

inline constexpr std::string_view kSendBlockLabel = "SendDataDRDA Buffer";
inline constexpr std::string_view kReceiveBlockLabel = "ReceiveAndWaitDRDA Buffer";

class CDrdaTrace : public CTraceFile {
 public:
  explicit CDrdaTrace(std::string path) : CTraceFile(std::move(path)) {}

  // A request about to be sent or a reply just received; texts are translated with the
  // conversation's tables.
  void TraceBlock(std::string_view label, CAppcConversation& conversation, std::span<const std::uint8_t> data);
  // The columns of a row whose ends the row scan has just found; `row` runs from the row's start
  // to the end of the received data.
  void TraceRow(std::span<const CDrdaColumn> columns, std::span<const std::uint16_t> columnEnds,
                std::span<const std::uint8_t> row);
  // One column: its null indicator, length and value bytes as the row holds them.
  void TraceColumn(const CDrdaColumn& column, unsigned number, std::span<const std::uint8_t> value);

 private:
  class CWalk;
};

}  // namespace drda
