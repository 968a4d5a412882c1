// The frame benchmark's reporting half: the tables of docs/performance.md, made from the
// figures that frame_measure.h takes, as medians over the rounds with their spread, and the
// same figures one by one for a file.
#pragma once

#include "frame_measure.h"

#include <cstddef>
#include <string>
#include <vector>

using Rounds = std::vector<std::vector<RoundResult>>; // [round][program]

// The part each program plays in the tables, by its place in the list of subjects.
struct Roles {
    std::size_t baseline;            // the empty frame
    std::size_t floor;               // the same frames from display lists
    std::vector<std::size_t> builds; // kestravo: the one of this tree first, then others
};

// Prints every table: the window as opened, CPU and wall-clock time per frame, the single
// frames, page faults, start-up and memory, and the aims. withServer says whether the CPU time
// includes the X server's.
void printReport(const std::vector<Subject> &subjects, const Rounds &results,
                 const std::vector<Size> &sizes, const Roles &roles, double measureSeconds,
                 bool withServer);

// Writes every single figure, tab-separated: round, program, figure, value.
void writeRawFigures(const std::string &path, const std::vector<Subject> &subjects,
                     const Rounds &results, const std::vector<Size> &sizes);

// True when every program was measured at every size in every round.
bool isComplete(const Rounds &results);

std::string sizeName(Size size);
