// A DOWNLOAD call, resolved after a replay: the trace library's DownloadFile turns the request
// into a statement, which is translated like any statement of the application and replaces the
// output text.
#pragma once

class CTranslationBuffer;
class CTranslationContext;

// The size of the block DownloadFile writes into, terminator included.
inline constexpr int kDownloadBlockSize = 4096;

void ResolveDownloadCall(CTranslationContext& ctx, CTranslationBuffer& buffer);
