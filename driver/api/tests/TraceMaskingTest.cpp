// What the driver hands the trace library of a connection string: passwords masked whole, and
// nothing read past the length the application gave.
#include <gtest/gtest.h>

#include "driver/api/TraceMasking.h"

namespace {

TEST(TraceMaskingTest, PasswordsAreMaskedWithinTheGivenLength) {
  auto mask = [](const char* text, SQLSMALLINT length) {
    return tracemask::MaskPasswords(reinterpret_cast<const SQLCHAR*>(text), length);
  };
  EXPECT_EQ(mask("DSN=A;PWD={a;b}c;UID=u", SQL_NTS), "DSN=A;PWD=******;UID=u");
  EXPECT_EQ(mask("PWD=ab;PWD=cd", 6), "PWD=**");
}

}  // namespace
