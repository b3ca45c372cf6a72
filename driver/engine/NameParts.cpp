/*
 * Cuts a name at a separator found by position, where 0 means both "no separator" and "separator
 * in front", and a cut of 0 returns the whole text.
 */
#include "driver/engine/NameParts.h"

#include <algorithm>

namespace {

constexpr std::size_t kNone = std::string_view::npos;

}  // namespace

std::string LeadingNamePart(std::string_view text) {
  std::size_t slash = text.find('/');
  std::size_t dot = text.find('.');
  std::size_t comma = text.find(',');
  std::size_t x = 0;
  if (slash != kNone && dot != kNone) x = std::min(slash, dot);
  else if (slash != kNone) x = slash;
  else if (dot != kNone) x = dot;
  if (x > 0) {
    if (comma != kNone) x = std::min(x, comma);
  } else if (comma != kNone) {
    x = comma;
  }
  return std::string(x > 0 ? text.substr(0, x) : text);
}

std::string DrdaCollectionName(std::string_view database) {
  std::size_t comma = database.find(',');
  std::size_t d = database.find('.');
  std::size_t slash = database.find('/');
  if (d == kNone) d = slash;
  else if (slash != kNone && slash < d) d = slash;
  // A leading '.' or '/' wins over a later comma here: "/A,B" first gets cut 2, then 0, and is
  // returned whole.
  std::size_t cut = comma != kNone ? comma : 0;
  if (d != kNone && (cut == 0 || cut > d)) cut = d;
  return std::string(cut > 0 ? database.substr(0, cut) : database);
}
