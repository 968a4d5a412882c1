// The scene on a real OpenGL: the state and textures that set-up leaves, and the pictures
// that whole frames draw, read back from the frame buffer.
#include "app/app.h"
#include "camera/camera.h"
#include "scene/scene.h"

#include "helpers.h"
#include "gl_context.h"

#include <cmath>

namespace {

// Picture::at and drawFrame index the read-back with these, and setUpScene gives the same size to
// reshape, so all three must agree for the arithmetic in at to land on real pixels.
const int WIDTH = EXPECTED_WINDOW_WIDTH, HEIGHT = EXPECTED_WINDOW_HEIGHT; // pixels

// Fixture images in solid colours, so that each thing on screen can be told by its colour.
const Rgb STARS_BLUE = {0, 0, 160};
// Each fixture colour is pure in its channels, so one channel tells the objects apart: the centre
// test wants green above 100 and red below 40 for the Earth.
const Rgb EARTH_GREEN = {0, 255, 0};
const Rgb MOON_RED = {255, 0, 0};

// The GL base class RealGl supplies the context; dir is this test's own directory for the image
// files.
class Scene : public RealGl {
  protected:
    ScratchDir dir;

    // Writes the images asked for; the others are missing.
    void setUpScene(bool stars, bool earth, bool moon) {
        // An empty byte vector marks a slot whose image is not wanted.
        auto imageIf = [](bool wanted, Rgb colour) {
            return wanted ? solidBitmap(colour) : std::vector<unsigned char>{};
        };
        // The order is stars, Earth, Moon, the same order as the colours array that the first test
        // indexes by TEX_ slot.
        writeSceneImages(dir.path, {imageIf(stars, STARS_BLUE), imageIf(earth, EARTH_GREEN),
                                    imageIf(moon, MOON_RED)});
        // initScene runs with dir as the working directory while inside lives, so the images just
        // written are the ones it can find.
        WorkingDirectory inside(dir.path);
        initScene();
        // After init, this sets the viewport and projection to the size that drawFrame reads back.
        reshape(WIDTH, HEIGHT);
    }
};

// This binds name as a side effect, so the GL_TEXTURE_BINDING_2D check in the first test must come
// before any call to these helpers. The -1 stays if the query writes nothing.
GLint textureLevelParameter(GLuint name, GLenum which) {
    glBindTexture(GL_TEXTURE_2D, name);
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &value);
    return value;
}

// This is a per-texture parameter such as wrap or filter, not a per-level one; like
// textureLevelParameter, it leaves name bound.
GLint textureParameter(GLuint name, GLenum which) {
    glBindTexture(GL_TEXTURE_2D, name);
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, which, &value);
    return value;
}

// glGetFloatv writes as many values as the query has, so count must be at least that many. The
// default of 4 fits colour queries such as GL_LIGHT_MODEL_AMBIENT.
std::vector<GLfloat> floats(GLenum which, int count = 4) {
    std::vector<GLfloat> values(count);
    glGetFloatv(which, values.data());
    return values;
}

// One frame as the program draws it, read back (row 0 at the bottom of the window).
struct Picture {
    // These are tightly packed RGB bytes, with the bottom row first, as glReadPixels returns them.
    std::vector<unsigned char> rgb;
    Rgb at(int x, int yFromTop) const {
        // This flips the row from top-down to GL's bottom-up. For example, at(5, 5) reads row
        // HEIGHT - 6 from the bottom, at byte offset 3 * ((HEIGHT - 6) * WIDTH + 5).
        int at = 3 * ((HEIGHT - 1 - yFromTop) * WIDTH + x);
        return Rgb{rgb[at], rgb[at + 1], rgb[at + 2]};
    }
};

Picture drawFrame() {
    display();
    // This waits until drawing is done before the pixels are read.
    glFinish();
    Picture picture;
    picture.rgb.resize(WIDTH * HEIGHT * 3);
    // Rows are packed with no padding. With the default alignment of 4, any WIDTH * 3 that is not
    // a multiple of four would pad each row, and the read would run past the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
    return picture;
}

// Channels go through std::to_string as numbers, for readable failure messages.
std::string show(Rgb c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

} // namespace

TEST_F(Scene, SetUpLoadsThreeTexturesAndTheFixedState) {
    setUpScene(true, true, true);

    EXPECT_NE(textureIds[TEX_STARS], 0u);
    EXPECT_NE(textureIds[TEX_STARS], textureIds[TEX_EARTH]);
    EXPECT_NE(textureIds[TEX_EARTH], textureIds[TEX_MOON]);
    EXPECT_NE(textureIds[TEX_STARS], textureIds[TEX_MOON]);

    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // This holds only because nothing binds another texture between loading the Moon and this
    // query, including the helpers below.
    EXPECT_EQ(GLuint(bound), textureIds[TEX_MOON]) << "the Moon is loaded last";

    // colours[slot] assumes TEX_STARS, TEX_EARTH and TEX_MOON are 0, 1 and 2.
    const Rgb colours[3] = {STARS_BLUE, EARTH_GREEN, MOON_RED};
    for (int slot : {TEX_STARS, TEX_EARTH, TEX_MOON}) {
        SCOPED_TRACE(slot);
        GLuint name = textureIds[slot];
        EXPECT_EQ(textureLevelParameter(name, GL_TEXTURE_WIDTH), 256);
        EXPECT_EQ(textureLevelParameter(name, GL_TEXTURE_HEIGHT), 256);
        EXPECT_EQ(textureParameter(name, GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(textureParameter(name, GL_TEXTURE_WRAP_T), GL_REPEAT);
        EXPECT_EQ(textureParameter(name, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(textureParameter(name, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        // Each texture is read at 256 by 256 RGB; only the first texel's three bytes are compared,
        // because the images are solid.
        std::vector<unsigned char> texels(256 * 256 * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_EQ(texels[0], colours[slot].r);
        EXPECT_EQ(texels[1], colours[slot].g);
        EXPECT_EQ(texels[2], colours[slot].b);
    }

    // GL_LIGHT0 is the only light checked; blending must stay off.
    for (GLenum capability : {GL_LIGHT0, GL_LIGHTING, GL_CULL_FACE, GL_DEPTH_TEST, GL_TEXTURE_2D}) {
        EXPECT_TRUE(glIsEnabled(capability)) << capability;
    }
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint cull = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &cull);
    EXPECT_EQ(cull, GL_BACK);
    GLint environment = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
    EXPECT_EQ(environment, GL_MODULATE);

    std::vector<GLfloat> material(4);
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, material.data());
    EXPECT_EQ(material, (std::vector<GLfloat>{0.8f, 0.8f, 0.8f, 1.0f}));
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, material.data());
    EXPECT_EQ(material, (std::vector<GLfloat>{0.8f, 0.8f, 0.8f, 1.0f}));
    EXPECT_EQ(floats(GL_LIGHT_MODEL_AMBIENT), (std::vector<GLfloat>{0.1f, 0.1f, 0.1f, 1.0f}));
    std::vector<GLfloat> light(4);
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, light.data());
    EXPECT_EQ(light, (std::vector<GLfloat>{0.1f, 0.1f, 0.1f, 1.0f}));
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, light.data());
    // This is GL_LIGHT0's initial diffuse, so set-up must not change it.
    EXPECT_EQ(light, (std::vector<GLfloat>{1.0f, 1.0f, 1.0f, 1.0f})) << "left as OpenGL has it";
}

TEST_F(Scene, OnlyTheMoonsImagePresentLeavesTheOtherTexturesEmpty) {
    setUpScene(false, false, true);
    // The missing images still get texture names of their own, but level 0 of those textures has
    // width 0.
    EXPECT_EQ(textureLevelParameter(textureIds[TEX_STARS], GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(textureLevelParameter(textureIds[TEX_EARTH], GL_TEXTURE_WIDTH), 0);
    EXPECT_EQ(textureLevelParameter(textureIds[TEX_MOON], GL_TEXTURE_WIDTH), 256);
    EXPECT_NE(textureIds[TEX_STARS], textureIds[TEX_EARTH]);
}

TEST_F(Scene, TheEarthIsAtTheCentreOfTheFirstFrame) {
    setUpScene(true, true, true);
    Picture picture = drawFrame();
    Rgb centre = picture.at(WIDTH / 2, HEIGHT / 2);
    EXPECT_GT(centre.g, 100) << show(centre);
    EXPECT_LT(centre.r, 40) << show(centre);
    Rgb corner = picture.at(5, 5);
    // The exact blue and zero green mean the corner shows the star image's colour unchanged.
    EXPECT_EQ(corner.b, 160) << "the star box: " << show(corner);
    EXPECT_EQ(corner.g, 0) << show(corner);
}

TEST_F(Scene, TheStarBoxCoversEveryPixelWhereverTheViewTurns) {
    setUpScene(true, true, true);
    // This is restored at the end so later frames in this context clear to the usual colour again.
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f); // magenta shows any pixel left uncovered
    struct View {
        float heading, pitch;
    };
    // The views include straight up and straight down, where gaps at the box's poles would show.
    for (View view : {View{45, 0}, View{0, 0}, View{90, 0}, View{180, 0}, View{-90, 0}, View{0, 90},
                      View{0, -90}, View{33, 57}, View{-120, -31}}) {
        SCOPED_TRACE(testing::Message() << "heading " << view.heading << " pitch " << view.pitch);
        cameraHeading = view.heading;
        cameraPitch = view.pitch;
        Picture picture = drawFrame();
        int uncovered = 0;
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                Rgb c = picture.at(x, y);
                // Only exact magenta counts, so a blended or textured pixel is never taken for
                // uncovered.
                uncovered += c.r == 255 && c.g == 0 && c.b == 255;
            }
        }
        EXPECT_EQ(uncovered, 0);
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

TEST_F(Scene, TheSunIsSeenLookingTowardWorldMinusXFromAnywhere) {
    setUpScene(true, true, true);
    struct Case {
        Vec3 position;
        float heading;
        bool sunAtCentre;
    };
    // Three positions far apart all see the sun at heading -90 or its equal 270, so its direction
    // must not depend on where the eye stands; headings 90 and 0 must not show it.
    const Case cases[] = {
        {{-250, 0, -250}, -90, true}, {{900, 40, 600}, -90, true}, {{0, 0, 0}, 270, true},
        {{-250, 0, -250}, 90, false}, {{-250, 0, -250}, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "heading " << c.heading << " from " << c.position.x
                                        << ", " << c.position.y << ", " << c.position.z);
        cameraPos = c.position;
        cameraHeading = c.heading;
        cameraPitch = 0.0f;
        Rgb centre = drawFrame().at(WIDTH / 2, HEIGHT / 2);
        // These thresholds are near white, which none of the solid fixture colours reaches.
        bool sunlike = centre.r > 240 && centre.g > 240 && centre.b > 200;
        EXPECT_EQ(sunlike, c.sunAtCentre) << show(centre);
    }
}

TEST_F(Scene, TheSunlitSideOfTheEarthFacesWorldMinusX) {
    setUpScene(true, true, true);
    struct Case {
        Vec3 position; // the eye stands at world (x, y, -z)
        float heading;
        bool minusXOnTheLeft; // world -x shows on the left of the picture
    };
    const Case cases[] = {
        {{0, 0, -60}, 0, true},   // from +z, looking along -z
        {{0, 0, 60}, 180, false}, // from -z, looking along +z
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "heading " << c.heading);
        cameraPos = c.position;
        cameraHeading = c.heading;
        cameraPitch = 0.0f;
        Picture picture = drawFrame();
        // The two samples are 50 pixels either side of the centre, on the Earth's row.
        Rgb left = picture.at(WIDTH / 2 - 50, HEIGHT / 2);
        Rgb right = picture.at(WIDTH / 2 + 50, HEIGHT / 2);
        Rgb lit = c.minusXOnTheLeft ? left : right;
        Rgb dark = c.minusXOnTheLeft ? right : left;
        EXPECT_GT(lit.g, 100) << show(lit);
        EXPECT_LT(dark.g, 60) << show(dark);
        // Nonzero green on the night side shows that the 0.1 ambient light reaches it.
        EXPECT_GT(dark.g, 0) << "the ambient light still shows the night side: " << show(dark);
    }
}

TEST_F(Scene, WithoutImagesTheSceneIsStillDrawnUntextured) {
    setUpScene(false, false, false);
    Picture picture = drawFrame();
    Rgb corner = picture.at(5, 5);
    // With no textures, white shows the star box's own colour; equal channels below 255 on the
    // Earth mean lit grey, not saturated.
    EXPECT_EQ(show(corner), show(Rgb{255, 255, 255})) << "the star box in plain white";
    Rgb centre = picture.at(WIDTH / 2, HEIGHT / 2);
    EXPECT_GT(centre.r, 100) << show(centre);
    EXPECT_EQ(centre.r, centre.g) << "a lit grey Earth: " << show(centre);
    EXPECT_EQ(centre.g, centre.b) << show(centre);
    EXPECT_LT(centre.r, 255) << show(centre);
}
