// Fuzzes the transfer service's message decoders (both directions) with arbitrary bytes; what
// decodes encodes back to the same bytes.
#include <cstdlib>

#include "common/AppcWire.h"
#include "common/TransferWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const std::uint8_t> in(data, size);
  try {
    xferwire::Request r = xferwire::DecodeRequest(in);
    auto again = r.type == xferwire::RequestType::Open ? xferwire::EncodeOpen(r.codePage, r.bufferLength, r.text)
                                                       : xferwire::EncodeFetch();
    // The four-iterator form of std::equal also compares lengths, so a missing or extra byte
    // counts as a difference. std::abort is not an exception, so the catch below cannot swallow
    // it.
    if (!std::equal(again.begin(), again.end(), in.begin(), in.end())) std::abort();
  } catch (const appcwire::CWireError&) {
  }
  // Has its own try so that bytes refused as a request are still offered to the reply decoder.
  try {
    xferwire::Reply r = xferwire::DecodeReply(in);
    std::vector<std::uint8_t> again;
    switch (r.type) {
      // The decoder has already limited the message to kMaxMessage, so EncodeStatus cuts nothing
      // and the comparison is exact.
      case xferwire::ReplyType::Status: again = xferwire::EncodeStatus(r.result, r.message); break;
      case xferwire::ReplyType::Field:
        // The fixed-size span is valid because DecodeReply stores exactly kFieldSize bytes for a
        // FIELD.
        again = xferwire::EncodeField(std::span<const std::uint8_t, xferwire::kFieldSize>(r.bytes.data(), xferwire::kFieldSize));
        break;
      case xferwire::ReplyType::Record: again = xferwire::EncodeRecord(r.firstFieldLength, r.bytes); break;
      case xferwire::ReplyType::End: again = xferwire::EncodeEnd(); break;
      case xferwire::ReplyType::More: again = xferwire::EncodeMore(); break;
    }
    if (!std::equal(again.begin(), again.end(), in.begin(), in.end())) std::abort();
  } catch (const appcwire::CWireError&) {
  }
  return 0;
}
