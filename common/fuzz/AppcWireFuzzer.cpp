// Fuzzes the conversation frame parser and every frame decoder with arbitrary bytes.
#include "common/AppcWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  appcwire::CFrameParser parser;
  parser.Feed({data, size});
  try {
    while (auto frame = parser.Next()) {
      // The inner try drops only a frame whose payload does not decode, and the loop goes on to
      // the next one. An error from Next() itself reaches the outer catch and ends the run, since
      // the frame boundaries are then lost.
      try {
        switch (frame->type) {
          case appcwire::FrameType::Allocate: appcwire::DecodeAllocate(*frame); break;
          case appcwire::FrameType::AllocateReply: appcwire::DecodeAllocateReply(*frame); break;
          case appcwire::FrameType::Deallocate: appcwire::DecodeDeallocate(*frame); break;
          case appcwire::FrameType::Inject: appcwire::DecodeInject(*frame); break;
          default: break;
        }
      } catch (const appcwire::CWireError&) {
      }
    }
  } catch (const appcwire::CWireError&) {
  }
  return 0;
}
