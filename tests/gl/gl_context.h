// The real-GL tests' shared context, and a fixture that fails when there is none.
#pragma once

#include <gtest/gtest.h>

extern bool glContextReady; // a window and its GL context exist and are current

class RealGl : public testing::Test {
  protected:
    void SetUp() override {
        if (!glContextReady) {
            GTEST_FAIL() << "no GL context: the window could not be made";
        }
    }
};
