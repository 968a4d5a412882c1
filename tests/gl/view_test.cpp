// The projection and the view transform on a real OpenGL: the matrices that reshape and the
// camera leave behind, and where they put things on the screen.
#include "app/app.h"
#include "camera/camera.h"

#include "gl_context.h"

#include <GL/glu.h>
#include <cmath>

namespace {

struct Matrix {
    GLdouble m[16]; // column-major, as OpenGL keeps it
};

// which is a matrix query such as GL_MODELVIEW_MATRIX; the 16 values arrive in column-major order.
Matrix current(GLenum which) {
    Matrix result;
    glGetDoublev(which, result.m);
    return result;
}

// Where a world point lands in window pixels under the current matrices and viewport.
std::vector<double> project(double x, double y, double z) {
    // This reads whatever matrices are current at the moment of the call, so callers set the view
    // with applyCameraView first.
    Matrix modelview = current(GL_MODELVIEW_MATRIX), projection = current(GL_PROJECTION_MATRIX);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx, wy, wz;
    // wz is the window depth: points between the near and far planes get a value strictly between
    // 0 and 1.
    gluProject(x, y, z, modelview.m, projection.m, viewport, &wx, &wy, &wz);
    return {wx, wy, wz};
}

void applyCameraView() {
    // The identity comes first so that repeated calls in a loop replace the view rather than pile
    // onto it. Rotation is multiplied before translation, so points are moved first and then
    // turned.
    glLoadIdentity();
    applyViewRotation(cameraHeading, cameraPitch);
    applyViewTranslation(cameraPos.x, cameraPos.y, cameraPos.z);
}

class View : public RealGl {};

} // namespace

TEST_F(View, ReshapeSetsThePerspectiveAndLeavesAnIdentityModelviewCurrent) {
    struct Case {
        int width, height;
    };
    for (Case c : {Case{640, 480}, Case{800, 400}, Case{400, 800}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        glMatrixMode(GL_MODELVIEW);
        // This translation makes a non-identity modelview, so the later identity check shows that
        // reshape reset it.
        glTranslatef(5.0f, 6.0f, 7.0f); // something for reshape to clear
        // Starting in texture mode checks that reshape returns to GL_MODELVIEW from any mode.
        glMatrixMode(GL_TEXTURE);

        reshape(c.width, c.height);

        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        Matrix modelview = current(GL_MODELVIEW_MATRIX);
        for (int i = 0; i < 16; ++i) {
            // In a column-major 4x4 matrix, indices 0, 5, 10 and 15 are the diagonal, picked out
            // by i % 5 == 0.
            EXPECT_EQ(modelview.m[i], i % 5 == 0 ? 1.0 : 0.0) << i;
        }
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], c.width);
        EXPECT_EQ(viewport[3], c.height);

        // gluPerspective(45, aspect, 2, 5000), written out.
        double aspect = double(c.width) / c.height;
        // f is the cotangent of half the 45-degree field of view, about 2.4142. At 640x480 the
        // first entry is f / 1.333, about 1.8107.
        double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
        const double expected[16] = {f / aspect,
                                     0,
                                     0,
                                     0,
                                     0,
                                     f,
                                     0,
                                     0,
                                     0,
                                     0,
                                     -5002.0 / 4998.0,
                                     -1,
                                     0,
                                     0,
                                     -2.0 * 5000 * 2 / 4998.0,
                                     0};
        Matrix projection = current(GL_PROJECTION_MATRIX);
        for (int i = 0; i < 16; ++i) {
            // The tolerance is relative, so the large entries near -1 and -4.0016 get a matching
            // margin.
            EXPECT_NEAR(projection.m[i], expected[i], 1e-6 * (1 + std::fabs(expected[i]))) << i;
        }
    }
}

TEST_F(View, AZeroHeightLeavesNoInfiniteOrUndefinedEntry) {
    reshape(640, 0);
    Matrix projection = current(GL_PROJECTION_MATRIX);
    for (double entry : projection.m) {
        EXPECT_TRUE(std::isfinite(entry));
    }
    // m[5] is f whatever the aspect, so reading f shows that reshape replaced the projection
    // rather than multiplying onto the previous one.
    reshape(640, 480);
    EXPECT_NEAR(current(GL_PROJECTION_MATRIX).m[5], 1.0 / std::tan(22.5 * M_PI / 180.0), 1e-6);
}

TEST_F(View, TheInitialCameraLooksStraightAtTheWorldOrigin) {
    reshape(640, 480);
    resetCamera();
    applyCameraView();
    std::vector<double> origin = project(0, 0, 0);
    // 320 by 240 is the centre of the 640x480 viewport.
    EXPECT_NEAR(origin[0], 320.0, 1e-3);
    EXPECT_NEAR(origin[1], 240.0, 1e-3);
    EXPECT_GT(origin[2], 0.0) << "in front of the eye";
    EXPECT_LT(origin[2], 1.0);
}

TEST_F(View, HeadingAndPitchPointTheViewAlongTheWorldAxes) {
    struct Case {
        float heading, pitch;
        double dx, dy, dz; // world direction that must land at the centre
    };
    const Case cases[] = {
        {0, 0, 0, 0, -1},   // heading 0 looks along world -z
        {90, 0, 1, 0, 0},   // heading 90 along +x
        {-90, 0, -1, 0, 0}, // and -90 along -x, toward the sun
        {180, 0, 0, 0, 1},
        {0, 90, 0, 1, 0}, // pitch 90 straight up
        {0, -45, 0, -std::sqrt(0.5), -std::sqrt(0.5)},
    };
    reshape(640, 480);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "heading " << c.heading << " pitch " << c.pitch);
        cameraPos = Vec3{7.0f, -3.0f, 11.0f}; // the eye stands at world (7, -3, -11)
        cameraHeading = c.heading;
        cameraPitch = c.pitch;
        applyCameraView();
        // The point lies 100 units from the eye along the direction: beyond the near plane at 2
        // and well inside the far plane at 5000.
        std::vector<double> ahead = project(7 + 100 * c.dx, -3 + 100 * c.dy, -11 + 100 * c.dz);
        EXPECT_NEAR(ahead[0], 320.0, 1e-2);
        EXPECT_NEAR(ahead[1], 240.0, 1e-2);
        // A point behind the eye gets depth above 1 under this projection, so the bound separates
        // the two cases.
        EXPECT_LT(ahead[2], 1.0) << "in front of the eye, not behind it";
    }
}

TEST_F(View, TranslationNegatesXAndYButNotZ) {
    glLoadIdentity();
    applyViewTranslation(1.0f, 2.0f, 3.0f);
    Matrix m = current(GL_MODELVIEW_MATRIX);
    // Entries 12 to 14 are the translation column; only z keeps its sign.
    EXPECT_EQ(m.m[12], -1.0);
    EXPECT_EQ(m.m[13], -2.0);
    EXPECT_EQ(m.m[14], 3.0);
    // Indices below 12 are the rotation part; they must stay identity.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(m.m[i], i % 5 == 0 ? 1.0 : 0.0) << i;
    }
}
