// What the tests of the documents share: a picture held against its committed copy, give or
// take a stated amount of noise.
#pragma once

#include "kestravo_test.h"

#include <string>

// Two renderings of the same calls by the same driver come out the same, bit for bit, and so
// does the program's window. The channel tolerance only forgives a little rounding, such as
// another version of the driver might bring.
constexpr int CHANNEL_TOLERANCE = 2; // levels of 255 in any channel

// Fails the test, and says where, when the picture differs from the one committed at
// expectedPath in more than differentPixels pixels beyond the channel tolerance.
void expectSamePicture(const std::string &expectedPath, const Image &actual,
                       const std::string &what, long differentPixels);
