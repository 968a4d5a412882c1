// The frame benchmark's reporting half; see frame_report.h.
#include "frame_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

// For example {1280, 960} gives "1280x960", which names table rows and ends the figure names in
// the raw file.
std::string sizeName(Size size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

namespace {

// NaN marks a figure that could not be measured. Dropping it lets medians and ranges use only
// measured rounds; for example {2, NaN, 1} becomes {2, 1}.
std::vector<double> withoutNaN(std::vector<double> values) {
    values.erase(
        std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }),
        values.end());
    return values;
}

// The NaN values are dropped first, and an empty result gives NaN. An even count averages the two
// middle values: {4, 1, 3, 2} sorts to {1, 2, 3, 4}, and the middle index 2 gives (2 + 3) / 2 =
// 2.5.
double median(std::vector<double> values) {
    values = withoutNaN(values);
    if (values.empty()) {
        return NAN;
    }
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// "median (min-max)", for a figure whose spread matters as much as its middle.
std::string spread(const std::vector<double> &values, int decimals) {
    std::vector<double> known = withoutNaN(values);
    // A cell whose rounds all failed shows "-" instead of numbers.
    if (known.empty()) {
        return "-";
    }
    auto [low, high] = std::minmax_element(known.begin(), known.end());
    char text[96];
    // With 3 decimals, {2, 1, 4} prints "2.000 (1.000-4.000)". Median, low and high all come from
    // the same NaN-free values.
    std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", decimals, median(known), decimals, *low,
                  decimals, *high);
    return text;
}

// The name of a row of the tables: the first size is the window as the program opened it.
std::string rowName(const std::vector<Size> &sizes, std::size_t z) {
    return sizeName(sizes[z]) + (z == 0 ? " as opened" : "");
}

// The frame figures that the tables show.
using Figure = double (*)(const FrameFigures &);
double cpuMsOf(const FrameFigures &f) {
    return f.cpuMs;
}
double meanMsOf(const FrameFigures &f) {
    return f.wallMs;
}
double medianMsOf(const FrameFigures &f) {
    return f.medianMs;
}
double p99MsOf(const FrameFigures &f) {
    return f.p99Ms;
}
double worstMsOf(const FrameFigures &f) {
    return f.worstMs;
}
// Taken within one round, so 3.0 over 2.0 gives 1.5; a NaN in either figure makes the ratio NaN,
// and the ratio is then dropped.
double p99OverMedianOf(const FrameFigures &f) {
    return f.p99Ms / f.medianMs;
}
double faultsPerFrameOf(const FrameFigures &f) {
    return f.faultsPerFrame;
}

// One program's figure at one size, in every round.
std::vector<double> acrossRounds(const Rounds &results, std::size_t subject, std::size_t z,
                                 Figure figure) {
    // Results are indexed [round][subject], and every round must hold the subject with an entry at
    // size z. NaN values stay in here for spread and median to drop.
    std::vector<double> all;
    for (const std::vector<RoundResult> &round : results) {
        all.push_back(figure(round[subject].sizes[z]));
    }
    return all;
}

// One program's figure over another's at one size, round by round.
std::vector<double> ratiosAcrossRounds(const Rounds &results, std::size_t of, std::size_t to,
                                       std::size_t z, Figure figure) {
    // The ratio is taken inside each round before any median, so both programs are compared under
    // that round's load; for example 2.1 over 2.0 gives 1.05.
    std::vector<double> all;
    for (const std::vector<RoundResult> &round : results) {
        all.push_back(figure(round[of].sizes[z]) / figure(round[to].sizes[z]));
    }
    return all;
}

// The header of a table with a column for the first row names and one for each program.
void printHeader(const char *caption, const char *first, const std::vector<Subject> &subjects,
                 const std::vector<std::string> &extraColumns) {
    // Builds a Markdown table: the row-name column, one column per subject in order, then the
    // extra columns. Each column adds one "---|" to the rule, so with two subjects and no extras
    // the result is "| window | a | b |" over "|---|---|---|".
    std::string header = std::string("| ") + first + " |";
    std::string rule = "|---|";
    for (const Subject &subject : subjects) {
        header += " " + subject.name + " |";
        rule += "---|";
    }
    for (const std::string &column : extraColumns) {
        header += " " + column + " |";
        rule += "---|";
    }
    std::printf("\n%s\n\n%s\n%s\n", caption, header.c_str(), rule.c_str());
}

// The table of one frame figure: a row per window size, a column per program, then each
// kestravo build over the floor and kestravo over the baseline.
void printFrameTable(const char *caption, const std::vector<Subject> &subjects,
                     const Rounds &results, const std::vector<Size> &sizes, std::size_t baseline,
                     std::size_t floor, const std::vector<std::size_t> &builds, Figure figure) {
    // One column per build over the floor, then a single column for builds.front() over the
    // baseline, so builds must not be empty.
    std::vector<std::string> ratioColumns;
    for (std::size_t b : builds) {
        ratioColumns.push_back(subjects[b].name + " / floor");
    }
    ratioColumns.push_back("kestravo / baseline");
    printHeader(caption, "window", subjects, ratioColumns);
    for (std::size_t z = 0; z < sizes.size(); ++z) {
        std::string row = "| " + rowName(sizes, z) + " |";
        for (std::size_t s = 0; s < subjects.size(); ++s) {
            // Plain figures and per-floor ratios get three decimals; the baseline ratio at the end
            // of the row gets two.
            row += " " + spread(acrossRounds(results, s, z, figure), 3) + " |";
        }
        for (std::size_t b : builds) {
            row += " " + spread(ratiosAcrossRounds(results, b, floor, z, figure), 3) + " |";
        }
        row += " " + spread(ratiosAcrossRounds(results, builds.front(), baseline, z, figure), 2) +
               " |";
        std::printf("%s\n", row.c_str());
    }
}

// The single frames at every size: for each program the median, 99th percentile and worst
// frame time, each the median over the rounds.
void printFrameSpreadTable(const std::vector<Subject> &subjects, const Rounds &results,
                           const std::vector<Size> &sizes) {
    printHeader("Single frames, wall-clock ms: median / 99th percentile / worst (medians over "
                "the rounds)",
                "window", subjects, {});
    for (std::size_t z = 0; z < sizes.size(); ++z) {
        std::string row = "| " + rowName(sizes, z) + " |";
        for (std::size_t s = 0; s < subjects.size(); ++s) {
            char cell[96];
            // The three medians are taken independently over the rounds, so they may come from
            // different rounds. An all-NaN set prints as printf renders NaN, not as "-".
            std::snprintf(cell, sizeof cell, " %.3f / %.3f / %.3f |",
                          median(acrossRounds(results, s, z, medianMsOf)),
                          median(acrossRounds(results, s, z, p99MsOf)),
                          median(acrossRounds(results, s, z, worstMsOf)));
            row += cell;
        }
        std::printf("%s\n", row.c_str());
    }
}

// A figure of every program at every size, without ratios.
void printPlainTable(const char *caption, const std::vector<Subject> &subjects,
                     const Rounds &results, const std::vector<Size> &sizes, Figure figure,
                     int decimals) {
    // The same rows as printFrameTable, without the ratio columns; the caller picks the decimals.
    printHeader(caption, "window", subjects, {});
    for (std::size_t z = 0; z < sizes.size(); ++z) {
        std::string row = "| " + rowName(sizes, z) + " |";
        for (std::size_t s = 0; s < subjects.size(); ++s) {
            row += " " + spread(acrossRounds(results, s, z, figure), decimals) + " |";
        }
        std::printf("%s\n", row.c_str());
    }
}

// The program as a user runs it: each program in the window as it opened, never resized.
void printAsOpenedTable(const std::vector<Subject> &subjects, const Rounds &results,
                        const std::vector<Size> &sizes, std::size_t floor) {
    // Only size index 0 is used, the window as it opened, so sizes must not be empty.
    std::printf("\nAs a user runs it: the window as opened, %s, never resized\n\n"
                "| program | mean, ms/frame | mean / floor | median frame, ms "
                "| 99th percentile, ms | worst, ms | 99th percentile / median "
                "| minor page faults a frame |\n"
                "|---|---|---|---|---|---|---|---|\n",
                sizeName(sizes.front()).c_str());
    for (std::size_t s = 0; s < subjects.size(); ++s) {
        std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", subjects[s].name.c_str(),
                    spread(acrossRounds(results, s, 0, meanMsOf), 3).c_str(),
                    spread(ratiosAcrossRounds(results, s, floor, 0, meanMsOf), 3).c_str(),
                    spread(acrossRounds(results, s, 0, medianMsOf), 3).c_str(),
                    spread(acrossRounds(results, s, 0, p99MsOf), 3).c_str(),
                    spread(acrossRounds(results, s, 0, worstMsOf), 3).c_str(),
                    spread(acrossRounds(results, s, 0, p99OverMedianOf), 2).c_str(),
                    spread(acrossRounds(results, s, 0, faultsPerFrameOf), 2).c_str());
    }
}

// Each kestravo build against the aims for a smooth frame and a quick start. They are
// reported, never enforced: on a shared machine a time says as much about the others' load.
void printTargets(const std::vector<Subject> &subjects, const Rounds &results, std::size_t floor,
                  const std::vector<std::size_t> &builds) {
    std::vector<std::string> columns;
    for (std::size_t b : builds) {
        columns.push_back(subjects[b].name);
    }
    std::string header = "| aim, in the window as opened |";
    std::string rule = "|---|";
    for (const std::string &column : columns) {
        header += " " + column + " |";
        rule += "---|";
    }
    std::printf("\nAims (medians over the rounds; reported, not enforced)\n\n%s\n%s\n",
                header.c_str(), rule.c_str());

    // valuesOf gives one value per round for build b, and their median is tested against the
    // limit. inclusive chooses <= over <. A NaN median fails both tests and is reported as not
    // met.
    auto row = [&](const char *aim, double limit, bool inclusive, auto valuesOf) {
        std::string line = std::string("| ") + aim + " |";
        for (std::size_t b : builds) {
            const double value = median(valuesOf(b));
            const bool met = inclusive ? value <= limit : value < limit;
            char cell[64];
            std::snprintf(cell, sizeof cell, " %.3f, %s |", value, met ? "met" : "not met");
            line += cell;
        }
        std::printf("%s\n", line.c_str());
    };
    // For example a fault median of exactly 1.0 is not met under the strict limit, while a mean
    // ratio of exactly 1.05 is met under the inclusive one.
    const double MEAN_OVER_FLOOR = 1.05;  // at most
    const double P99_OVER_MEDIAN = 1.5;   // at most
    const double FAULTS_PER_FRAME = 1.0;  // under
    const double FIRST_FRAME_RATIO = 1.0; // at most: no later than the floor's
    row("mean frame / the floor's, at most 1.05", MEAN_OVER_FLOOR, true,
        [&](std::size_t b) { return ratiosAcrossRounds(results, b, floor, 0, meanMsOf); });
    row("99th percentile frame / median frame, at most 1.5", P99_OVER_MEDIAN, true,
        [&](std::size_t b) { return acrossRounds(results, b, 0, p99OverMedianOf); });
    row("minor page faults a frame, under 1", FAULTS_PER_FRAME, false,
        [&](std::size_t b) { return acrossRounds(results, b, 0, faultsPerFrameOf); });
    // Start-up sits in RoundResult, not in FrameFigures, so a Figure pointer cannot reach it; the
    // per-round ratios are built here instead.
    row("exec to first frame / the floor's, at most 1", FIRST_FRAME_RATIO, true,
        [&](std::size_t b) {
            std::vector<double> ratios;
            for (const std::vector<RoundResult> &round : results) {
                ratios.push_back(round[b].startupMs / round[floor].startupMs);
            }
            return ratios;
        });
}

// --- Command line -------------------------------------------------------------------------

} // namespace

// Prints the tables in a fixed order: the as-opened summary, CPU and wall-clock tables, single
// frames, page faults, start-up and memory, then the aims. The indexes in roles point into
// subjects, and each round holds one RoundResult per subject in the same order. withServer changes
// only the CPU caption.
void printReport(const std::vector<Subject> &subjects, const Rounds &results,
                 const std::vector<Size> &sizes, const Roles &roles, double measureSeconds,
                 bool withServer) {
    std::printf("Medians (min-max) of %d rounds, %.1f s measured per size and round.\n",
                static_cast<int>(results.size()), measureSeconds);
    printAsOpenedTable(subjects, results, sizes, roles.floor);
    printFrameTable(withServer ? "CPU time per frame, ms: the program's threads and the X server's"
                               : "CPU time per frame, ms: the program's threads",
                    subjects, results, sizes, roles.baseline, roles.floor, roles.builds, cpuMsOf);
    printFrameTable("Wall-clock time per frame, ms: the mean", subjects, results, sizes,
                    roles.baseline, roles.floor, roles.builds, meanMsOf);
    printFrameSpreadTable(subjects, results, sizes);
    printPlainTable("Minor page faults per frame, all the program's threads", subjects, results,
                    sizes, faultsPerFrameOf, 2);

    std::printf("\nStart-up and memory\n\n"
                "| program | exec to first frame, ms | CPU time to first frame, ms "
                "| peak resident set at first frame, MiB | peak resident set after %s, MiB |\n"
                "|---|---|---|---|---|\n",
                sizeName(sizes.front()).c_str());
    for (std::size_t s = 0; s < subjects.size(); ++s) {
        // Each start-up figure is gathered per round, so spread can report its median and range as
        // it does for frame figures.
        std::vector<double> startup, startupCpu, firstPeak, peak;
        for (const std::vector<RoundResult> &round : results) {
            startup.push_back(round[s].startupMs);
            startupCpu.push_back(round[s].startupCpuMs);
            firstPeak.push_back(round[s].firstFramePeakMiB);
            peak.push_back(round[s].peakMiB);
        }
        std::printf("| %s | %s | %s | %s | %s |\n", subjects[s].name.c_str(),
                    spread(startup, 1).c_str(), spread(startupCpu, 1).c_str(),
                    spread(firstPeak, 1).c_str(), spread(peak, 1).c_str());
    }
    printTargets(subjects, results, roles.floor, roles.builds);
}

// Writes one tab-separated line per round, program and figure, with rounds numbered from 1. Each
// frame figure carries its size, for example "wall_ms_1280x960", and a NaN is written as the
// stream formats it.
void writeRawFigures(const std::string &path, const std::vector<Subject> &subjects,
                     const Rounds &results, const std::vector<Size> &sizes) {
    std::ofstream raw(path);
    raw << "round\tprogram\tfigure\tvalue\n";
    for (int round = 0; round < static_cast<int>(results.size()); ++round) {
        for (std::size_t s = 0; s < subjects.size(); ++s) {
            const RoundResult &r = results[round][s];
            const std::string who = std::to_string(round + 1) + "\t" + subjects[s].name + "\t";
            raw << who << "startup_ms\t" << r.startupMs << "\n";
            raw << who << "startup_cpu_ms\t" << r.startupCpuMs << "\n";
            raw << who << "first_frame_peak_mib\t" << r.firstFramePeakMiB << "\n";
            raw << who << "peak_mib\t" << r.peakMiB << "\n";
            for (std::size_t z = 0; z < sizes.size(); ++z) {
                const FrameFigures &f = r.sizes[z];
                const std::string size = sizeName(sizes[z]);
                raw << who << "wall_ms_" << size << "\t" << f.wallMs << "\n";
                raw << who << "median_ms_" << size << "\t" << f.medianMs << "\n";
                raw << who << "p99_ms_" << size << "\t" << f.p99Ms << "\n";
                raw << who << "worst_ms_" << size << "\t" << f.worstMs << "\n";
                raw << who << "faults_per_frame_" << size << "\t" << f.faultsPerFrame << "\n";
                raw << who << "cpu_ms_" << size << "\t" << f.cpuMs << "\n";
                raw << who << "frames_" << size << "\t" << f.frames << "\n";
            }
        }
    }
}

// True only when every size of every program in every round has a mean frame time; only wallMs is
// checked. An empty set of rounds counts as complete.
bool isComplete(const Rounds &results) {
    for (const std::vector<RoundResult> &round : results) {
        for (const RoundResult &r : round) {
            for (const FrameFigures &f : r.sizes) {
                if (std::isnan(f.wallMs)) {
                    return false;
                }
            }
        }
    }
    return true;
}
