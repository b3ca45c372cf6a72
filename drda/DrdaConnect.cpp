#include <cstring>

#include "common/DdmCodePoints.h"
#include "drda/DdmRequests.h"
#include "drda/DrdaExceptions.h"
#include "drda/DrdaOperations.h"
#include "drda/DrdaRequester.h"
#include "platform/AsciiText.h"

namespace drda {
namespace {

std::uint16_t IsolationCodePoint(std::int32_t isolation) {
  switch (isolation) {
    case 1: return ddm::ISOLVLALL;
    case 2: return ddm::ISOLVLCHG;
    case 3: return ddm::ISOLVLCS;
    case 4: return ddm::ISOLVLRR;
    default: return ddm::ISOLVLNC;
  }
}

}  // namespace

bool IsHostName(const char* name) {
  if (!name) return false;
  std::size_t n = std::strlen(name);
  if (n == 0 || n > 10) return false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = name[i];
    bool ok = platform::IsAsciiAlpha(c) || platform::IsAsciiDigit(c) || c == '$' || c == '#' || c == '@' || c == '_';
    if (!ok) return false;
  }
  return true;
}

void BuildConnectChain(CDrdaConnection& c, const CConnectArguments& a) {
  Requester().Errors().SetDrdaCode(drdaerr::kConnectNamesStored);
  // The package names travel in fixed fields of 18 characters.
  if (a.rdbName.size() > 18 || a.collection.size() > 18 || a.package.size() > 18)
    throw CDRDAException(drdaerr::kBadName);
  std::string rdb = a.rdbName;
  if (rdb.size() < 18) rdb.append(18 - rdb.size(), ' ');
  c.rdbName = platform::AsciiUpperCopy(rdb);
  c.collection = platform::AsciiUpperCopy(a.collection);
  c.package = platform::AsciiUpperCopy(a.package);
  c.typdefnam = platform::AsciiUpperCopy(a.typdefnam);
  c.SetCcsid(a.ccsid);
  c.isolation = IsolationCodePoint(a.isolation);
  c.allowUpdate = a.allowUpdate ? 1 : 0;
  c.decimalDelimiter = ddm::DECDELPRD;
  c.stringDelimiter = ddm::STRDELAP;
  c.dateFormat = ddm::ISODATFMT;
  c.timeFormat = ddm::ISOTIMFMT;
  Requester().Errors().SetDrdaCode(drdaerr::kConnectSending);
  ddmreq::SendConnectChain(c);
}

void BindPackage(CDrdaConnection& c) {
  Requester().Errors().SetDrdaCode(drdaerr::kBindBegin);
  ddmreq::SendBindChain(c);
}

}  // namespace drda
