/*
 * Runs one transfer conversation: an OPEN request is answered with a status, the field
 * descriptions and a first batch of records, and each FETCH brings the next batch until the cursor
 * is spent. AppendBatch builds the batches for both. The cursor lives in the answer held by Serve,
 * so a conversation that ends early also releases its query.
 */
#include "testhost/transfer/TransferProgram.h"

#include "common/AppcWire.h"
#include "common/TransferWire.h"
#include "testhost/transfer/AnsiText.h"
#include "testhost/transfer/ServiceMessages.h"

namespace testhost::transfer {
namespace {

constexpr std::size_t kDefaultBudget = 32767;

// One batch of the cursor as reply records: the records, then MORE or END. A failure on the
// way is the batch's STATUS instead.
bool AppendBatch(CTransferCursor& cursor, std::size_t budget, std::vector<std::vector<std::uint8_t>>& reply,
                 std::uint16_t& failure) {
  // Records go to a local list first; if Fill throws midway, those already read are dropped and
  // only the STATUS is sent.
  std::vector<OutRecord> records;
  bool more = false;
  try {
    more = cursor.Fill(records, budget);
  } catch (const CRefusal& r) {
    reply.push_back(xferwire::EncodeStatus(r.result, r.message));
    failure = r.result;
    return false;
  }
  for (const OutRecord& r : records) reply.push_back(xferwire::EncodeRecord(r.firstFieldLength, r.bytes));
  reply.push_back(more ? xferwire::EncodeMore() : xferwire::EncodeEnd());
  return more;
}

}  // namespace

void CTransferProgram::Serve(wire::CConversation& conversation, const wire::SignOn& signOn) {
  auto chain = conversation.ReceiveChain();
  if (!chain) return;
  xferwire::Request request = xferwire::DecodeRequest(*chain);  // a broken one ends the conversation
  if (request.type != xferwire::RequestType::Open) return;
  // Fixed for the whole conversation; the buffer length of a later FETCH is not read.
  std::size_t budget = request.bufferLength == 0 ? kDefaultBudget : request.bufferLength;

  TransferAnswer answer = service_.Open({signOn.location, signOn.user, signOn.luAlias}, request.text, request.codePage);
  std::vector<std::vector<std::uint8_t>> reply;
  reply.push_back(xferwire::EncodeStatus(answer.result, answer.message));
  bool more = false;
  std::uint16_t failure = 0;
  if (answer.result == 0) {
    for (const auto& f : answer.fields) reply.push_back(xferwire::EncodeField(f));
    more = AppendBatch(*answer.cursor, budget, reply, failure);
  }
  LoggedRequest entry;
  entry.name = "OPEN";
  entry.statement = AnsiToUtf8(request.text);
  // An OPEN that succeeded can still fail on its first batch, in which case the code logged is the
  // batch's.
  entry.sqlcode = answer.result != 0 ? answer.result : failure;
  entry.reply = answer.result != 0 ? AnsiToUtf8(answer.message) : "STATUS 0";
  host_.log.Add(signOn.logId, entry);
  conversation.SendReply(reply);

  // A failed batch also answers false, so no FETCH is served after it.
  while (more) {
    chain = conversation.ReceiveChain();
    if (!chain) return;
    request = xferwire::DecodeRequest(*chain);
    if (request.type != xferwire::RequestType::Fetch) return;
    reply.clear();
    more = AppendBatch(*answer.cursor, budget, reply, failure);
    conversation.SendReply(reply);
  }
  // The requester ends the conversation.
  while (conversation.ReceiveChain()) {}
}

}  // namespace testhost::transfer
