// The trace file that the DRDA and APPC traces of a process share: named when the library
// starts, opened for a block of lines and closed when the outermost block ends, so that it can
// be read while the library runs. Lines end with CR LF. A line that a value does not fit goes
// on in continuation lines that begin with 20 blanks.
//
// Nothing is written outside an open block, and no failure of the file (it was removed, it is
// no longer a regular file, the disk is full) reaches the operation being traced.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace drda {

class CAppcConversation;

class CTraceFile {
 public:
  // Names the process's trace file (shared by every trace object) and resets the open count.
  explicit CTraceFile(std::string path);
  // The last trace object of the process to go forgets the name: nothing is written any more.
  ~CTraceFile();
  CTraceFile(const CTraceFile&) = delete;
  CTraceFile& operator=(const CTraceFile&) = delete;

  // Block control, shared by both traces: the first Open opens the file at its end, nested ones
  // only count; the Close that ends the outermost block writes the block out and closes it.
  // An Open that fails leaves the count at 0, so nothing of that block is written.
  static void Open();
  static void Close();
  static bool IsOpen();

  // Bytes as "<xx>", starting on a continuation line, 14 to a line.
  void WriteHexDump(std::span<const std::uint8_t> bytes);
  // Host text translated to ANSI with the conversation's tables (as it is when there is none):
  // ASCII letters and digits as themselves, every other byte as "<xx>", starting on a
  // continuation line. With the length header, "GDS Len:  " and the first two bytes as a
  // big-endian length come first, and the dump covers the bytes after the first four.
  void WriteEbcdicData(CAppcConversation* conversation, std::string_view label, std::span<const std::uint8_t> bytes,
                       bool withLength);

 protected:
  // Text of the open block; dropped while no block is open.
  static void Write(std::string_view text);
  // CR LF unless the current line is empty.
  static void EndLine();
  // Ends the current line and begins a continuation line.
  static void BeginContinuation();
  // "<xx>" for each byte; `column` is where the last one started, a line wraps once it reaches
  // `wrapAt`.
  static void WriteByteForms(std::span<const std::uint8_t> bytes, unsigned column, unsigned wrapAt);
};

// One block of the trace file: opened when made, closed when it goes.
class CTraceBlock {
 public:
  CTraceBlock() { CTraceFile::Open(); }
  ~CTraceBlock() { CTraceFile::Close(); }
  CTraceBlock(const CTraceBlock&) = delete;
  CTraceBlock& operator=(const CTraceBlock&) = delete;
};

namespace tracefmt {
inline constexpr std::size_t kLabelWidth = 20;
// "0x" and the high and low 16 bits as four lower-case hexadecimal digits each: 0x0001:002a.
std::string Hex(std::uint32_t value);
// "<xx>".
std::string ByteForm(std::uint8_t byte);
// Four blanks, the field name and a colon, padded with blanks to 20 characters.
std::string Label(std::string_view field);
// Text padded with blanks to a width (never cut).
std::string Padded(std::string_view text, std::size_t width);
}  // namespace tracefmt

}  // namespace drda
