// Parameter values written into the text as literals on the transfer path.
#include "driver/sql/TranslationBuffer.h"

// Literals are not built from bindings yet: the marker stays a marker, so a statement that
// would need one reaches the host with its " ? " (and fails there) rather than with a wrong or
// missing value.
bool CTranslationBuffer::SubstituteParameter(const CTranslationContext&, std::string&) const {
  return false;
}
