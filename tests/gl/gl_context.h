// The real-GL tests' shared context, and a fixture that skips when there is none.
#pragma once

#include <gtest/gtest.h>

extern bool glContextReady; // a window and its GL context exist and are current

class RealGl : public testing::Test {
  protected:
    void SetUp() override {
        if (!glContextReady) {
            GTEST_SKIP() << "no X display: set DISPLAY (scripts/test.sh starts Xvfb)";
        }
    }
};
