// The leading library of a name or a library list ("QIWS,QGPL", "LIB.FILE", "LIB/FILE").
#pragma once

#include <string>
#include <string_view>

// The part of a name before its first ',', '.' or '/': MYLIB,QGPL gives MYLIB, LIB.FILE gives
// LIB, LIB stays LIB. A separator in the first position counts only when a ',' follows it
// ("/A,B" gives "/A").
std::string LeadingNamePart(std::string_view text);

// The collection that the DRDA connect of a Database text names: the part before the first
// ',' or before the first '.' (or, without a '.', the first '/'; a '/' before the '.' wins),
// whichever comes first. A text whose only separator stands in the first position is passed
// whole. QIWS,MYLIB gives QIWS, MYLIB.X gives MYLIB, A/B,C gives A.
std::string DrdaCollectionName(std::string_view database);
