// Helpers for tests that check call sequences through the recording stand-in.
#pragma once

#include "fakegl.h"

#include <functional>
#include <string>
#include <vector>

// The calls that action makes, each in readable form.
inline std::vector<std::string> callsOf(const std::function<void()> &action) {
    resetGlCalls();
    action();
    std::vector<std::string> out;
    for (const GlCall &call : glCalls()) {
        out.push_back(describe(call));
    }
    return out;
}

// The calls that action makes, as recorded.
inline std::vector<GlCall> recordOf(const std::function<void()> &action) {
    resetGlCalls();
    action();
    return glCalls();
}

// Appends the calls of action to a readable sequence under construction.
inline void append(std::vector<std::string> &sequence, const std::function<void()> &action) {
    std::vector<std::string> more = callsOf(action);
    sequence.insert(sequence.end(), more.begin(), more.end());
}
