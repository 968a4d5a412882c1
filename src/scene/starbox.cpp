// The star box: a cube around the eye, textured on its inner sides with the star image
// repeated five by five on every face. It is drawn under the view rotation alone, so the eye
// is always at its centre and the stars behave as if infinitely far away.
#include "scene/scene.h"

static const GLfloat BOX_HALF = 2000.0f; // world units from the centre to each face
static const GLfloat REPEATS = 5.0f;     // copies of the star image along each face edge

struct BoxCorner {
    GLfloat s, t;    // texture coordinates
    GLfloat x, y, z; // position
};

// Six faces of four corners, each face wound counter-clockwise seen from inside the box, so
// that its front side faces the eye and culling never removes it. On each face, every copy of
// the image covers 800 by 800 units and the copies' borders fall on the cube's edges.
static const BoxCorner STAR_BOX[6][4] = {
    // floor, y = -2000
    {{REPEATS, 0.0f, BOX_HALF, -BOX_HALF, BOX_HALF},
     {REPEATS, REPEATS, BOX_HALF, -BOX_HALF, -BOX_HALF},
     {0.0f, REPEATS, -BOX_HALF, -BOX_HALF, -BOX_HALF},
     {0.0f, 0.0f, -BOX_HALF, -BOX_HALF, BOX_HALF}},
    // ceiling, y = +2000
    {{REPEATS, 0.0f, BOX_HALF, BOX_HALF, BOX_HALF},
     {0.0f, 0.0f, -BOX_HALF, BOX_HALF, BOX_HALF},
     {0.0f, REPEATS, -BOX_HALF, BOX_HALF, -BOX_HALF},
     {REPEATS, REPEATS, BOX_HALF, BOX_HALF, -BOX_HALF}},
    // far wall, z = -2000
    {{REPEATS, 0.0f, BOX_HALF, -BOX_HALF, -BOX_HALF},
     {REPEATS, REPEATS, BOX_HALF, BOX_HALF, -BOX_HALF},
     {0.0f, REPEATS, -BOX_HALF, BOX_HALF, -BOX_HALF},
     {0.0f, 0.0f, -BOX_HALF, -BOX_HALF, -BOX_HALF}},
    // near wall, z = +2000
    {{REPEATS, 0.0f, BOX_HALF, -BOX_HALF, BOX_HALF},
     {0.0f, 0.0f, -BOX_HALF, -BOX_HALF, BOX_HALF},
     {0.0f, REPEATS, -BOX_HALF, BOX_HALF, BOX_HALF},
     {REPEATS, REPEATS, BOX_HALF, BOX_HALF, BOX_HALF}},
    // left wall, x = -2000
    {{REPEATS, 0.0f, -BOX_HALF, -BOX_HALF, -BOX_HALF},
     {REPEATS, REPEATS, -BOX_HALF, BOX_HALF, -BOX_HALF},
     {0.0f, REPEATS, -BOX_HALF, BOX_HALF, BOX_HALF},
     {0.0f, 0.0f, -BOX_HALF, -BOX_HALF, BOX_HALF}},
    // right wall, x = +2000
    {{REPEATS, 0.0f, BOX_HALF, -BOX_HALF, -BOX_HALF},
     {0.0f, 0.0f, BOX_HALF, -BOX_HALF, BOX_HALF},
     {0.0f, REPEATS, BOX_HALF, BOX_HALF, BOX_HALF},
     {REPEATS, REPEATS, BOX_HALF, BOX_HALF, -BOX_HALF}},
};

void drawStarBox() {
    for (const auto &face : STAR_BOX) {
        glBegin(GL_QUADS);
        for (const BoxCorner &corner : face) {
            glTexCoord2f(corner.s, corner.t);
            glVertex3f(corner.x, corner.y, corner.z);
        }
        glEnd();
    }
}
