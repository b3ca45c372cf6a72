// What the DRDA and transfer paths share when SQLGetData reads a column of the current row: the
// position where the last read of each column ended, so that a long value comes in pieces, and
// the connection's translation of host text kept as a byte table.
#pragma once

#include <sql.h>

#include "driver/engine/EngineData.h"
#include "driver/engine/ResultAnswers.h"
#include "driver/engine/values/CTarget.h"
#include "driver/engine/values/CopyOut.h"

// Column icol read into the application's buffer by convert(target): a further read of the
// column goes on where the last one ended, unless it asks for another C type; what it delivers
// moves the column's position on. The outcome is answered as the statement's diagnostic.
template <class Convert>
SQLRETURN ReadColumnPiece(CStatementView& statement, CStatementData& data, SQLUSMALLINT icol, SQLSMALLINT fCType,
                          SQLPOINTER rgbValue, SQLLEN cbValueMax, SQLLEN* pcbValue, Convert&& convert) {
  hostvalues::CTarget target{fCType, rgbValue, cbValueMax, pcbValue, 0};
  CStatementData::ColumnReadPosition* position =
      icol >= 1 && icol <= data.readPositions.size() ? &data.readPositions[icol - 1u] : nullptr;
  if (position != nullptr) {
    if (position->cType != fCType) *position = {0, fCType};
    target.offset = position->offset;
  }
  const hostvalues::ConversionResult result = convert(target);
  if (position != nullptr && hostvalues::Delivered(result.status)) position->offset += result.delivered;
  return AnswerValueStatus(statement, result.status);
}

// A host library's translation to ANSI as a table, read once: translate(destination, source)
// writes the ANSI characters of the 256 bytes 0 to 255.
template <class Translate>
const hostvalues::TextTranslator& TableTranslation(platform::ByteTable& table, hostvalues::TextTranslator& translator,
                                                   Translate&& translate) {
  if (!translator) {
    char bytes[256];
    char ansi[256];
    for (int i = 0; i < 256; ++i) bytes[i] = ansi[i] = static_cast<char>(i);
    translate(ansi, bytes);
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(ansi[i]);
    translator = hostvalues::TableTranslator(table);
  }
  return translator;
}
