/*
 * Carries a request to a host as one framed conversation. CTcpTransport::Open finds and connects
 * to the server, signs on with an ALLOCATE, then wraps the channel in a CTcpLink and sends the
 * request text through its Exchange. Later batches go through the same Exchange by way of Next, so
 * both obey the same rules for a complete answer. The link owns the channel, and a null channel
 * means that the conversation is over. The caller gets the link only while the host has more
 * records to send.
 */
#include "outside/vqxfer32/TcpTransport.h"

#include <optional>

#include "common/AppcWire.h"
#include "common/TransferWire.h"
#include "outside/appc/AppcConfig.h"
#include "outside/appc/FrameChannel.h"
#include "outside/vqxfer32/TransferMessages.h"

namespace vqxfer {
namespace {

using appcstandin::CAppcConfig;
using appcstandin::IFrameChannel;

// The answer of one chain: everything the host sent up to its TURN.
struct ChainReply {
  // Set at most once, before any record. Open insists on it; Next does not look at it.
  std::optional<xferwire::Reply> status;
  std::vector<FieldBytes> fields;
  TransferBatch batch;
  bool ended = false;  // END came
};

class CTcpLink final : public ITransferLink {
 public:
  CTcpLink(std::unique_ptr<IFrameChannel> channel, const CAppcConfig& config, std::string server)
      : channel_(std::move(channel)), timeout_(config.receiveTimeout), server_(std::move(server)) {}
  ~CTcpLink() override { End(); }

  // Sends one request message and reads its answer. A lost link, a time-out or a broken
  // answer is a failure of the request.
  ChainReply Exchange(const std::vector<std::uint8_t>& message) {
    ChainReply out;
    try {
      channel_->Send(appcwire::MakeData(message));
      channel_->Send(appcwire::MakeTurn());
      // Reads until the host's own TURN. The time-out applies to each frame, so a long answer may
      // take longer than timeout_ in all.
      for (;;) {
        bool timedOut = false;
        auto frame = channel_->Receive(timeout_, &timedOut);
        if (!frame) return Fail(out, timedOut ? messages::NoAnswer(server_) : messages::LinkLost(server_));
        if (frame->type == appcwire::FrameType::Turn) break;
        if (frame->type != appcwire::FrameType::Data) return Fail(out, messages::LinkLost(server_));
        xferwire::Reply r = xferwire::DecodeReply(frame->payload);
        switch (r.type) {
          case xferwire::ReplyType::Status:
            // A second status, or one after a record, breaks the order of an answer. Fields may
            // come on either side of it.
            if (out.status || !out.batch.records.empty()) return Fail(out, messages::BrokenAnswer(server_));
            out.status = std::move(r);
            break;
          case xferwire::ReplyType::Field: {
            FieldBytes f{};
            std::copy(r.bytes.begin(), r.bytes.end(), f.begin());
            out.fields.push_back(f);
            break;
          }
          case xferwire::ReplyType::Record:
            out.batch.records.push_back({std::move(r.bytes), r.firstFieldLength});
            break;
          // END and MORE only set flags; the loop still reads on to the TURN, so that no frame of
          // this answer is left for the next Exchange.
          case xferwire::ReplyType::End: out.ended = true; break;
          case xferwire::ReplyType::More: out.batch.more = true; break;
        }
      }
    } catch (const appcwire::CWireError&) {
      return Fail(out, messages::BrokenAnswer(server_));
    }
    if (out.status && out.status->result != 0) {
      out.batch.result = out.status->result;
      out.batch.message = out.status->message;
      // Cleared even if the host announced MORE, so that the conversation is ended below after a
      // failed request.
      out.batch.more = false;
    } else if (!out.ended && !out.batch.more) {
      // With neither END nor MORE, nobody can tell whether the records are complete, so the answer
      // fails instead of passing as a short one.
      return Fail(out, messages::BrokenAnswer(server_));
    }
    // Nothing is left to fetch, so the host is released at once. A later Next finds no channel and
    // answers LinkLost.
    if (!out.batch.more) End();
    return out;
  }

  TransferBatch Next() override {
    if (!channel_) return {xferlib::kFailedWithMessage, messages::LinkLost(server_), {}, false};
    return Exchange(xferwire::EncodeFetch()).batch;
  }

  // Ends the conversation; the host forgets the request.
  void End() {
    if (!channel_) return;
    // End also runs from the destructor, where an escaping exception would terminate the process;
    // the channel is dropped whether or not the DEALLOCATE went out.
    try {
      channel_->Send(appcwire::MakeDeallocate({0}));
    } catch (const appcwire::CWireError&) {}
    channel_.reset();
  }

 private:
  // Discards the records gathered so far and drops the channel without a DEALLOCATE. Status and
  // fields stay as they were, so callers must test batch.result first.
  ChainReply& Fail(ChainReply& out, std::string message) {
    out.batch = {xferlib::kFailedWithMessage, std::move(message), {}, false};
    channel_.reset();
    return out;
  }

  std::unique_ptr<IFrameChannel> channel_;
  std::chrono::milliseconds timeout_;
  std::string server_;
};

OpenResult Failure(std::uint16_t result, std::string message) {
  OpenResult r;
  r.result = result;
  r.message = std::move(message);
  return r;
}

// The sign-on failures of an ALLOCATE, as the library's results.
OpenResult AllocationFailure(const appcwire::AppcCodes& codes, const SignOn& who) {
  if (codes == appcwire::codes::kSecurityNotValid)
    return Failure(xferlib::kInvalidUser, messages::InvalidUser(who.user));
  if (codes == appcwire::codes::kTpNotAvailable)
    return Failure(xferlib::kFailedWithMessage, messages::ServiceNotAvailable(who.server));
  // Every other refusal code counts as an unknown server.
  return Failure(xferlib::kInvalidServer, messages::UnknownServer(who.server));
}

}  // namespace

OpenResult CTcpTransport::Open(const SignOn& who, std::string_view text, std::uint16_t codePage,
                               std::uint16_t bufferLength) {
  CAppcConfig config = CAppcConfig::Load();
  auto endpointText = config.FindSystem(who.server);
  if (!endpointText) return Failure(xferlib::kInvalidServer, messages::UnknownServer(who.server));
  std::string error;
  auto endpoint = appcstandin::ParseEndpoint(*endpointText, config.allowNonLoopback, &error);
  if (!endpoint) return Failure(xferlib::kInvalidServer, messages::UnreachableServer(who.server, error));
  auto channel = appcstandin::ConnectTcp(*endpoint, config.connectTimeout, &error);
  if (!channel) return Failure(xferlib::kInvalidServer, messages::UnreachableServer(who.server, error));

  appcwire::AllocateRequest a;
  a.providerKind = static_cast<std::uint8_t>(who.providerKind);
  a.security = 2;
  a.location = who.server;
  a.tpName = xferwire::kTransferProgramName;
  a.mode = xferwire::kTransferMode;
  a.userId = who.user;
  a.password = who.password;
  a.luAlias = who.luAlias;
  try {
    channel->Send(appcwire::MakeAllocate(a));
    bool timedOut = false;
    // The sign-on waits for connectTimeout; the receive time-out applies only to the link's
    // exchanges.
    auto reply = channel->Receive(config.connectTimeout, &timedOut);
    if (!reply || reply->type != appcwire::FrameType::AllocateReply)
      return Failure(xferlib::kInvalidServer, messages::UnreachableServer(who.server, "no answer to the sign-on"));
    appcwire::AppcCodes codes = appcwire::DecodeAllocateReply(*reply);
    if (!codes.IsOk()) {
      channel->Send(appcwire::MakeDeallocate({0}));
      return AllocationFailure(codes, who);
    }
  } catch (const appcwire::CWireError&) {
    return Failure(xferlib::kInvalidServer, messages::UnreachableServer(who.server, "the sign-on failed"));
  }

  // The link owns the channel from here, so each early return below also ends a conversation that
  // is still open.
  auto link = std::make_unique<CTcpLink>(std::move(channel), config, who.server);
  ChainReply answer = link->Exchange(xferwire::EncodeOpen(codePage, bufferLength, text));
  OpenResult r;
  // Tested before the missing status: a lost link can leave the status empty too, and would
  // otherwise be reported as a broken answer.
  if (answer.batch.result != 0) return Failure(answer.batch.result, std::move(answer.batch.message));
  if (!answer.status) return Failure(xferlib::kFailedWithMessage, messages::BrokenAnswer(who.server));
  r.fields = std::move(answer.fields);
  r.first = std::move(answer.batch);
  // Without MORE, Exchange has already ended the conversation and r.link stays null.
  if (r.first.more) r.link = std::move(link);
  return r;
}

}  // namespace vqxfer
