// The real kestravo under valgrind's memcheck for a short run driven by keys, a drag and the
// right button, then closed as a user closes it. No error may remain once the suppressions of
// tests/sanitizers/valgrind.supp, which cover the system's libraries, are applied; and no
// suppression may be able to match an error that starts in the program's own code.
#include "kestravo_test.h"

#include <cstdio>
#include <cstdlib>
#include <fnmatch.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char VALGRIND[] = KESTRAVO_VALGRIND;
const char SUPPRESSIONS[] = KESTRAVO_VALGRIND_SUPPRESSIONS;

// Under valgrind every step of the program is many times slower, the first frames most of all,
// while the driver compiles its shaders.
constexpr double SLOW_LIMIT = 300.0; // seconds
constexpr long HELD_FRAMES = 5;      // frames flown with the right button down
constexpr long DRIVEN_FRAMES = 20;   // frames drawn after all the input, at the new size

// The program under test, for its symbol table.
const char KESTRAVO[] = KESTRAVO_BINARY;

// The text between <tag> and </tag> for each such element of xml, in order.
std::vector<std::string> elements(const std::string &xml, const std::string &tag) {
    std::vector<std::string> found;
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
        size_t begin = at + open.size(), end = xml.find(close, begin);
        if (end == std::string::npos) {
            break;
        }
        found.push_back(xml.substr(begin, end - begin));
        at = end + close.size();
    }
    return found;
}

std::string first(const std::string &xml, const std::string &tag) {
    std::vector<std::string> all = elements(xml, tag);
    return all.empty() ? "" : all.front();
}

// One error of memcheck's XML report, as a person reads it: what, then where.
std::string describeError(const std::string &error) {
    std::string text = first(error, "kind") + ": " + first(error, "what") +
                       first(first(error, "xwhat"), "text") + "\n";
    for (const std::string &frame : elements(first(error, "stack"), "frame")) {
        std::string where = first(frame, "file");
        if (!where.empty()) {
            where += ":" + first(frame, "line");
        }
        text += "    " + first(frame, "fn") + "  " + first(frame, "obj") + "  " + where + "\n";
    }
    return text;
}

// The names of the functions defined in the program, both as the compiler wrote them and as
// they read in C++, the two forms a suppression's "fun:" line may take.
std::set<std::string> functionsOf(const std::string &binary) {
    std::set<std::string> names;
    for (const char *options : {"", "-C "}) {
        std::string command = std::string("nm --defined-only ") + options + "'" + binary + "'";
        FILE *pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return {};
        }
        char line[4096];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            // "address type name": only code.
            std::string text(line);
            if (text.size() < 20 || std::string("TtWw").find(text[17]) == std::string::npos) {
                continue;
            }
            names.insert(text.substr(19, text.find_last_not_of("\n") - 18));
        }
        pclose(pipe);
    }
    return names;
}

struct Suppression {
    std::string name;
    bool explained = false; // a comment stands right before it
    std::vector<std::string> frames;
};

std::vector<Suppression> readSuppressions(const std::string &path) {
    std::vector<Suppression> all;
    std::istringstream text(readFile(path));
    std::string line;
    bool comment = false;
    while (std::getline(text, line)) {
        line.erase(0, line.find_first_not_of(" \t"));
        if (line == "{") {
            Suppression s;
            s.explained = comment;
            std::getline(text, s.name);
            while (std::getline(text, line) && line.find('}') == std::string::npos) {
                line.erase(0, line.find_first_not_of(" \t"));
                if (line.rfind("fun:", 0) == 0 || line.rfind("obj:", 0) == 0 || line == "...") {
                    s.frames.push_back(line);
                }
            }
            all.push_back(s);
        }
        comment = line.rfind("#", 0) == 0;
    }
    return all;
}

class Memcheck : public KestravoTest {
  protected:
    void SetUp() override {
        if (std::string(VALGRIND).empty()) {
            GTEST_SKIP() << "valgrind is not installed (scripts/setup.sh installs it)";
        }
        KestravoTest::SetUp();
    }
};

TEST(MemcheckSuppressions, CoverOnlyLibrariesAndGiveTheirReasons) {
    const std::vector<Suppression> all = readSuppressions(SUPPRESSIONS);
    ASSERT_FALSE(all.empty()) << SUPPRESSIONS;
    const std::set<std::string> own = functionsOf(KESTRAVO);
    ASSERT_TRUE(own.count("main") == 1 && own.count("display()") == 1)
        << "cannot list the functions of " << KESTRAVO;
    for (const Suppression &s : all) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(s.explained) << "no comment gives the reason for this suppression";
        EXPECT_FALSE(s.frames.empty());
        for (const std::string &frame : s.frames) {
            // "..." would let the frames after it match deep below the error's start, through
            // the program's callbacks.
            if (frame == "...") {
                ADD_FAILURE() << "\"...\" in a suppression";
                continue;
            }
            const std::string pattern = frame.substr(4);
            if (frame.rfind("obj:", 0) == 0) {
                EXPECT_NE(pattern.find(".so"), std::string::npos) << frame << ": not a library";
                EXPECT_NE(fnmatch(pattern.c_str(), KESTRAVO, 0), 0)
                    << frame << " matches the program itself";
            } else {
                for (const std::string &function : own) {
                    EXPECT_NE(fnmatch(pattern.c_str(), function.c_str(), 0), 0)
                        << frame << " matches the program's " << function;
                }
            }
        }
    }
}

TEST_F(Memcheck, ADrivenRunAndItsCloseLeaveNoError) {
    std::string dir = scratchDir();
    writeSceneImages(
        dir,
        {makeBitmap([](int column, int row) {
             return Rgb{static_cast<unsigned char>(column), static_cast<unsigned char>(row), 90};
         }),
         solidBitmap(Rgb{20, 90, 200}), solidBitmap(Rgb{150, 150, 150})});

    // Mesa's software renderer, drawing on the program's own thread: the driver's worker
    // threads would only slow valgrind down, which runs one thread at a time.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("LP_NUM_THREADS", "0", 1);

    const std::string report = dir + "/memcheck.xml";
    KestravoLaunch how;
    how.runner = {
        VALGRIND,
        "--tool=memcheck",
        "--leak-check=full",
        "--show-leak-kinds=definite,possible",
        "--errors-for-leak-kinds=definite,possible",
        "--num-callers=50",
        // The driver is unloaded when the display closes, before the leak check: its frames
        // keep their object's name only so.
        "--keep-debuginfo=yes",
        "--suppressions=" + std::string(SUPPRESSIONS),
        "--error-exitcode=99",
        "--xml=yes",
        "--xml-file=" + report,
    };
    how.timeout = SLOW_LIMIT;
    ASSERT_NO_FATAL_FAILURE(start(dir, how));

    // Every input handler, the projection on a resize, and frames drawn after them.
    ASSERT_TRUE(typeText(display, "wwssaaddzzxxWSADZX"));
    dragInWindow(display, window, 320, 240, 60, -40, 1);
    dragInWindow(display, window, 320, 240, -30, 30, 3);
    const unsigned rightButton = 3;
    pressButton(display, rightButton);
    ASSERT_TRUE(waitForMoreFrames(HELD_FRAMES, SLOW_LIMIT)) << state();
    releaseButton(display, rightButton);
    resizeWindow(display, window, 500, 300);
    ASSERT_TRUE(waitForMoreFrames(DRIVEN_FRAMES, SLOW_LIMIT)) << state();
    ASSERT_TRUE(running()) << "kestravo " << state();

    ASSERT_TRUE(close(SLOW_LIMIT)) << "kestravo did not end when its window was closed";
    EXPECT_EQ(output(), controlsText());

    const std::string xml = readFile(report);
    ASSERT_NE(xml.find("<state>FINISHED</state>"), std::string::npos)
        << "memcheck's report is incomplete:\n"
        << xml.substr(0, 2000);
    std::string errors;
    for (const std::string &error : elements(xml, "error")) {
        errors += describeError(error);
    }
    EXPECT_TRUE(errors.empty()) << "memcheck found, after the suppressions:\n" << errors;
    EXPECT_TRUE(exitedCleanly()) << "kestravo under valgrind " << state()
                                 << " (99: memcheck found errors)";
}

} // namespace
