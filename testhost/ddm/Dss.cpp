/*
 * Cuts a received byte stream into DSS blocks and their bodies into objects, and builds objects
 * and chained replies for the way back. SplitRequestStream joins continued segments into one body,
 * which SplitObjects or SingleObject then divides. For output, CObjectWriter fills in each length
 * when its object ends, and CReplyChain collects bodies until Finish, when the chain flags and
 * segment sizes can be known. Malformed input throws CSyntaxError with a specific code.
 */
#include "testhost/ddm/Dss.h"

#include <algorithm>

namespace testhost::ddm {

// Numbers are big-endian. The bounds check throws, so ReadU32 needs none of its own.
std::uint16_t ReadU16(std::span<const std::uint8_t> d, std::size_t at) {
  if (d.size() < at + 2) throw CSyntaxError(SyntaxError::IncompleteObject);
  return static_cast<std::uint16_t>(d[at] << 8 | d[at + 1]);
}

std::uint32_t ReadU32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(ReadU16(d, at)) << 16 | ReadU16(d, at + 2);
}

std::vector<Dss> SplitRequestStream(std::span<const std::uint8_t> s) {
  std::vector<Dss> out;
  std::size_t pos = 0;
  while (pos < s.size()) {
    // pos never passes the end, so comparing what is left cannot wrap.
    if (s.size() - pos < kDssHeader) throw CSyntaxError(SyntaxError::DssTooShort);
    std::uint16_t ll = ReadU16(s, pos);
    // The top bit says another segment follows; the other 15 bits are the length, which counts the
    // header itself.
    bool continued = (ll & 0x8000) != 0;
    std::size_t len = ll & 0x7FFF;
    if (len < kDssHeader) throw CSyntaxError(SyntaxError::DssTooShort);
    if (s.size() - pos < len) throw CSyntaxError(SyntaxError::DssLengthMismatch);
    if (s[pos + 2] != kDssMagic) throw CSyntaxError(SyntaxError::BadMagic);
    Dss d;
    d.format = s[pos + 3];
    auto type = d.format & 0x0F;
    if (type < 1 || type > 3 || (d.format & 0x80)) throw CSyntaxError(SyntaxError::BadFormat);
    d.correlator = ReadU16(s, pos + 4);
    d.body.assign(s.begin() + static_cast<std::ptrdiff_t>(pos + kDssHeader), s.begin() + static_cast<std::ptrdiff_t>(pos + len));
    pos += len;
    // A continuation has only a two-byte length in front, which counts itself: 0x8005 means three
    // body bytes and one more segment after them. These lengths are cut out, which is why the body
    // is copied together.
    while (continued) {
      if (s.size() - pos < 2) throw CSyntaxError(SyntaxError::ContinuationMissing);
      std::uint16_t cl = ReadU16(s, pos);
      continued = (cl & 0x8000) != 0;
      std::size_t clen = cl & 0x7FFF;
      if (clen < 2 || s.size() - pos < clen) throw CSyntaxError(SyntaxError::ContinuationMissing);
      d.body.insert(d.body.end(), s.begin() + static_cast<std::ptrdiff_t>(pos + 2), s.begin() + static_cast<std::ptrdiff_t>(pos + clen));
      pos += clen;
    }
    // The previous DSS announced that its successor shares its correlator, so a different one here
    // is an error.
    if (!out.empty() && out.back().SameCorrelator() && out.back().correlator != d.correlator)
      throw CSyntaxError(SyntaxError::BadCorrelator);
    out.push_back(std::move(d));
  }
  // The last DSS must not promise a successor.
  if (!out.empty() && out.back().Chained()) throw CSyntaxError(SyntaxError::ChainMissing);
  return out;
}

std::vector<Object> SplitObjects(std::span<const std::uint8_t> data) {
  std::vector<Object> out;
  std::size_t pos = 0;
  while (pos < data.size()) {
    if (data.size() - pos < 4) throw CSyntaxError(SyntaxError::ObjectTooShort);
    std::size_t ll = ReadU16(data, pos);
    CodePoint cp = ReadU16(data, pos + 2);
    if (ll & 0x8000) throw CSyntaxError(SyntaxError::ObjectLengthNotAllowed, cp);  // extended lengths
    // The length includes the four bytes of length and code point, so 4 is a valid object without
    // data.
    if (ll < 4) throw CSyntaxError(SyntaxError::ObjectTooShort, cp);
    if (data.size() - pos < ll) throw CSyntaxError(SyntaxError::ObjectLengthMismatch, cp);
    // Objects refer to the bytes of data, so that buffer has to outlive them; for SingleObject it
    // is the body of the Dss passed in.
    out.push_back({cp, data.subspan(pos + 4, ll - 4)});
    pos += ll;
  }
  return out;
}

Object SingleObject(const Dss& dss) {
  auto objects = SplitObjects(dss.body);
  if (objects.size() != 1) throw CSyntaxError(SyntaxError::ObjectLengthMismatch);
  return objects[0];
}

void CObjectWriter::Begin(CodePoint cp) {
  // Remembers where the object starts and writes a zero length for End to replace. The positions
  // form a stack, so objects can nest and the inner one must end first.
  open_.push_back(out_.size());
  U16(0);
  U16(cp);
}

void CObjectWriter::End() {
  // Needs a matching Begin, since the stack must not be empty here.
  std::size_t start = open_.back();
  open_.pop_back();
  std::size_t len = out_.size() - start;
  // The limit also keeps the top bit of the length clear, which SplitObjects would refuse.
  if (len > kMaxDssSegment) throw std::length_error("DDM object longer than 32767 bytes");
  out_[start] = static_cast<std::uint8_t>(len >> 8);
  out_[start + 1] = static_cast<std::uint8_t>(len);
}

std::vector<std::uint8_t> CObjectWriter::Take() {
  // Call this after the last End: an object still open keeps its zero length.
  open_.clear();
  return std::move(out_);
}

void CReplyChain::Add(DssType type, std::uint16_t correlator, std::vector<std::uint8_t> body) {
  parts_.push_back({type, correlator, std::move(body), 0});
}

void CReplyChain::AddAfterRoom(DssType type, std::uint16_t correlator, std::vector<std::uint8_t> roomAndBody) {
  // The first kDssHeader bytes are a gap that Finish overwrites with the header, which spares
  // moving the body.
  if (roomAndBody.size() < kDssHeader) throw std::length_error("no room for the DSS header");
  parts_.push_back({type, correlator, std::move(roomAndBody), kDssHeader});
}

std::vector<std::vector<std::uint8_t>> CReplyChain::Finish() {
  std::vector<std::vector<std::uint8_t>> out;
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    Part& p = parts_[i];
    std::uint8_t format = static_cast<std::uint8_t>(p.type);
    // The flags depend on the next part, so they are set only now; the last part gets neither.
    if (i + 1 < parts_.size()) {
      format |= kChained;
      if (parts_[i + 1].correlator == p.correlator) format |= kSameCorrelator;
    }
    const std::span<const std::uint8_t> body = std::span<const std::uint8_t>(p.body).subspan(p.room);
    // The header counts towards the segment limit, so the first segment holds that much less body.
    std::size_t first = std::min(body.size(), kMaxDssSegment - kDssHeader);
    bool more = first < body.size();
    std::size_t ll = kDssHeader + first;
    if (!more) {
      // One segment: the header goes in front of the body it already has.
      const std::uint8_t header[] = {static_cast<std::uint8_t>(ll >> 8), static_cast<std::uint8_t>(ll), kDssMagic, format,
                                     static_cast<std::uint8_t>(p.correlator >> 8), static_cast<std::uint8_t>(p.correlator)};
      if (p.room)
        std::copy(std::begin(header), std::end(header), p.body.begin());
      else
        p.body.insert(p.body.begin(), std::begin(header), std::end(header));
      out.push_back(std::move(p.body));
      continue;
    }
    std::vector<std::uint8_t> dss;
    dss.reserve(body.size() + kDssHeader + 2 * (body.size() / kMaxDssSegment + 1));
    dss.push_back(static_cast<std::uint8_t>((ll >> 8) | (more ? 0x80 : 0)));
    dss.push_back(static_cast<std::uint8_t>(ll));
    dss.push_back(kDssMagic);
    dss.push_back(format);
    dss.push_back(static_cast<std::uint8_t>(p.correlator >> 8));
    dss.push_back(static_cast<std::uint8_t>(p.correlator));
    dss.insert(dss.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(first));
    std::size_t pos = first;
    // A 40000-byte body puts 32761 bytes in the first segment. The other 7239 follow under the
    // length 7241, sent as 1C 49 with the top bit clear because nothing comes after.
    while (pos < body.size()) {
      std::size_t n = std::min(body.size() - pos, kMaxDssSegment - 2);
      bool again = pos + n < body.size();
      std::size_t cl = n + 2;
      dss.push_back(static_cast<std::uint8_t>((cl >> 8) | (again ? 0x80 : 0)));
      dss.push_back(static_cast<std::uint8_t>(cl));
      dss.insert(dss.end(), body.begin() + static_cast<std::ptrdiff_t>(pos), body.begin() + static_cast<std::ptrdiff_t>(pos + n));
      pos += n;
    }
    out.push_back(std::move(dss));
  }
  // The bodies may have been moved out, so the parts are dropped and the chain starts empty again.
  parts_.clear();
  return out;
}

}  // namespace testhost::ddm
