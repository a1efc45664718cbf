/*
 * Checks the text and recorded stack of an exception derived from NamedException, then that
 * guardCallback swallows such an exception and logs both the callback's label and its what() text.
 */
#include "base/errors.h"

#include <gtest/gtest.h>

#include "base/debug_log.h"
#include "base/guard.h"

namespace vellisar {
namespace {

class IllegalThing : public NamedException {
 public:
  explicit IllegalThing(std::string m) : NamedException("IllegalThing", std::move(m)) {}
};

TEST(NamedExceptionTest, WhatIsNameColonMessageAndStackIsRecorded) {
  try {
    throw IllegalThing("bad move");
  } catch (const NamedException& e) {
    EXPECT_STREQ(e.what(), "IllegalThing: bad move");
    EXPECT_EQ(e.message(), "bad move");
    // The frame text depends on platform and build, so only its presence is checked.
    EXPECT_FALSE(e.stackTrace().empty());
  }
}

TEST(GuardTest, ExceptionFromACallbackIsLoggedNotPropagated) {
  setDebugLogEcho(false);
  DebugLogCapture capture;
  guardCallback("test callback", [] { throw IllegalThing("boom"); });
  setDebugLogEcho(true);
  EXPECT_TRUE(capture.contains("test callback"));
  EXPECT_TRUE(capture.contains("IllegalThing: boom"));
}

}  // namespace
}  // namespace vellisar
