#include "driver/sql/TranslationContext.h"

// DownloadFile is referenced weakly: a driver linked with the trace library calls it, a
// program without it gets null and every DOWNLOAD fails with its diagnostic.
#pragma weak DownloadFile

DownloadFileFunction CTranslationContext::GetDownloadFileFunction() const {
  return &DownloadFile != nullptr ? &DownloadFile : nullptr;
}
