// Start-up and the projection, through the recording stand-in: the order in which the entry
// point sets up the window and the scene, what it prints before the window opens, and the
// calls of every resize.
#include "app/app.h"
#include "camera/camera.h"
#include "scene/scene.h"

#include "helpers.h"
#include "recording.h"

#include <GL/glut.h>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

int kestravoMain(int argc, char **argv); // the program's entry point, renamed for the test

namespace {

struct StartupRun {
    int result;
    std::string printed;
    std::vector<GlCall> calls;
};

// Runs the entry point in an empty directory with standard output sent to a fully buffered
// file, as it is when a user pipes or redirects it.
StartupRun runMain(std::vector<std::string> arguments) {
    ScratchDir dir;
    WorkingDirectory inside(dir.path);
    std::vector<char *> argv;
    for (std::string &argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    std::fflush(stdout);
    int savedStdout = dup(1);
    int file = open(dir.file("stdout.txt").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    dup2(file, 1);
    close(file);
    std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);

    resetGlCalls();
    StartupRun run;
    run.result = kestravoMain(static_cast<int>(arguments.size()), argv.data());
    run.calls = glCalls();

    std::fflush(stdout);
    dup2(savedStdout, 1);
    close(savedStdout);
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

    std::ifstream in(dir.file("stdout.txt"));
    std::stringstream text;
    text << in.rdbuf();
    run.printed = text.str();
    return run;
}

std::vector<std::string> namesOf(const std::vector<GlCall> &calls) {
    std::vector<std::string> names;
    for (const GlCall &call : calls) {
        names.push_back(call.name);
    }
    return names;
}

template <typename F> std::uintptr_t address(F *function) {
    return reinterpret_cast<std::uintptr_t>(function);
}

} // namespace

TEST(Startup, PrintsTheControlsAndHandsThemOverBeforeTheWindowOpens) {
    StartupRun run = runMain({"kestravo"});
    EXPECT_EQ(run.printed, controlsText());
    // Already in the file, not waiting in a buffer, when GLUT starts.
    EXPECT_EQ(stdoutSizeAtGlutInit(), static_cast<long>(controlsText().size()));
    EXPECT_EQ(stdoutSizeAtCreateWindow(), static_cast<long>(controlsText().size()));
}

TEST(Startup, SetsUpWindowSceneAndCallbacksInOrder) {
    StartupRun run = runMain({"kestravo", "--no-such-option"});
    EXPECT_EQ(run.result, 0);

    // No image files here, so the scene's set-up makes no texture uploads.
    const std::vector<std::string> expectedNames = {
        "glutInit", "glutInitDisplayMode", "glutInitWindowSize", "glutInitWindowPosition",
        "glutCreateWindow",
        // the scene's set-up
        "glGenTextures", "glMaterialfv", "glLightModelfv", "glLightfv", "glEnable", "glEnable",
        "glEnable", "glCullFace", "glEnable", "glEnable", "glTexEnvf",
        // the callbacks, then the loop and the teardown after it
        "glutDisplayFunc", "glutReshapeFunc", "glutKeyboardFunc", "glutMouseFunc", "glutMotionFunc",
        "glutIdleFunc", "glutMainLoop", "glDeleteTextures"};
    ASSERT_EQ(namesOf(run.calls), expectedNames);

    EXPECT_EQ(run.calls[0].args, (std::vector<double>{2})) << "glutInit gets the argument count";
    EXPECT_EQ(run.calls[1].args, (std::vector<double>{18})); // RGB | DOUBLE | DEPTH
    EXPECT_EQ(run.calls[1].args[0], GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    EXPECT_EQ(run.calls[2].args, (std::vector<double>{640, 480}));
    EXPECT_EQ(run.calls[3].args, (std::vector<double>{100, 100}));
    EXPECT_EQ(run.calls[4].text, "OpenGL Demo - Kestravo");

    const std::uintptr_t callbacks[] = {address(display), address(reshape), address(keyboard),
                                        address(mouse),   address(motion),  address(idle)};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(run.calls[16 + i].callback, callbacks[i]) << run.calls[16 + i].name;
    }
    EXPECT_EQ(describe(run.calls.back()), "glDeleteTextures(3, 1, 2, 3)");

    // The scene's set-up placed the camera.
    EXPECT_EQ(cameraPos.x, -250.0f);
    EXPECT_EQ(cameraPos.z, -250.0f);
    EXPECT_EQ(cameraHeading, 45.0f);
}

struct ReshapeCase {
    int width, height;
    double aspect;
};

TEST(Reshape, SetsViewportAndPerspectiveAndLeavesTheModelviewCurrent) {
    const ReshapeCase cases[] = {
        {800, 400, 2.0},
        {640, 480, 640.0 / 480.0}, // 1.3333..., never the integer quotient 1
        {400, 800, 0.5},
        {1, 1, 1.0},
    };
    for (const ReshapeCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        std::vector<GlCall> calls = recordOf([&] { reshape(c.width, c.height); });
        ASSERT_EQ(namesOf(calls),
                  (std::vector<std::string>{"glViewport", "glMatrixMode", "glLoadIdentity",
                                            "gluPerspective", "glMatrixMode", "glLoadIdentity"}));
        EXPECT_EQ(calls[0].args, (std::vector<double>{0, 0, double(c.width), double(c.height)}));
        EXPECT_EQ(calls[1].args[0], GL_PROJECTION);
        EXPECT_EQ(calls[3].args, (std::vector<double>{45.0, c.aspect, 2.0, 5000.0}));
        EXPECT_EQ(calls[4].args[0], GL_MODELVIEW);
    }
}

TEST(Reshape, AZeroHeightGivesAFiniteProjectionUntilTheNextRealSize) {
    std::vector<GlCall> minimised = recordOf([] { reshape(640, 0); });
    ASSERT_EQ(minimised.size(), 6u);
    EXPECT_EQ(minimised[0].args, (std::vector<double>{0, 0, 640, 0}));
    double aspect = minimised[3].args[1];
    EXPECT_TRUE(std::isfinite(aspect) && aspect > 0.0) << aspect;

    std::vector<GlCall> restored = recordOf([] { reshape(640, 480); });
    EXPECT_EQ(restored[3].args, (std::vector<double>{45.0, 640.0 / 480.0, 2.0, 5000.0}));
}
