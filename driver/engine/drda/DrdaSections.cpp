// The statement's DRDA sections: the section a statement holds is released when the statement
// goes.
#include "driver/engine/HostEngine.h"

void CHostEngine::ReleaseDrdaSection(CStatementData& data) {
  if (data.drdaSection != 0) {
    if (const CConnectionData* cd = data.Connection().Data())
      libraries_.DrdaClose(cd->drdaLinkHandle, data.drdaSection, 1);
  }
  data.drdaSection = 0;
}
