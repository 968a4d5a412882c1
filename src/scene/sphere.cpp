// The sphere mesh that serves every round body in the scene: a latitude-longitude grid around
// the local y axis, with a normal and a whole-globe texture coordinate at every vertex. It is
// emitted afresh on every call in immediate mode and sets no render state: the caller's
// colour, texture, lighting and transform apply to all of it.
//
// Longitude 0 lies toward -z and grows clockwise seen from above the north pole (90 degrees is
// toward +x), so the texture's seam lies on the meridian toward -z.
#include "scene/scene.h"

#include "common/vecmath.h"

static const int MIN_BANDS = 3; // fewer bands could not hold a row of quads between the caps

// Emits the vertex at longitude phi on the parallel of height y and radius rho. Its normal is
// the position over the radius, which points straight out of the sphere.
static void emitRingVertex(float radius, float y, float rho, float phi, float s, float t) {
    float x = rho * sinDeg(phi);
    float z = -static_cast<float>(rho * cosDeg(phi));
    glNormal3f(x / radius, y / radius, z / radius);
    glTexCoord2f(s, t);
    glVertex3f(x, y, z);
}

void drawSphere(float radius, int count) {
    // The normals are divided by the radius: a sphere that is not there draws nothing.
    if (!(radius > 0.0f)) {
        return;
    }
    int n = count < MIN_BANDS ? MIN_BANDS : count;

    // One angle step serves both directions: n bands of latitude and 2n slices of longitude.
    float step = 180.0 / n;        // degrees
    float sStep = (1.0 / n) * 0.5; // texture s per slice
    float tStep = 1.0 / n;         // texture t per band

    for (int i = 0; i < n; ++i) {
        // Polar angles of the band's upper and lower parallels, measured from +y.
        float thetaA = i * step;
        float thetaB = thetaA + step;
        float yA = radius * cosDeg(thetaA);
        float yB = radius * cosDeg(thetaB);
        float rhoA = radius * sinDeg(thetaA);
        float rhoB = radius * sinDeg(thetaB);
        float tA = 1 - i * tStep;
        float tB = 1 - (i + 1) * tStep;

        for (int j = 0; j < 2 * n; ++j) {
            float phiA = j * step;
            float phiB = phiA + step;
            float sA = j * sStep;
            float sB = (j + 1) * sStep;

            // Each cell is wound counter-clockwise seen from outside, so only the outer
            // surface survives back-face culling.
            if (i == 0) {
                glBegin(GL_TRIANGLES);
                glNormal3f(0.0f, 1.0f, 0.0f);
                glTexCoord2f(sA, 1.0f);
                glVertex3f(0.0f, radius, 0.0f);
                emitRingVertex(radius, yB, rhoB, phiB, sB, 1 - tStep);
                emitRingVertex(radius, yB, rhoB, phiA, sA, 1 - tStep);
                glEnd();
            } else if (i == n - 1) {
                glBegin(GL_TRIANGLES);
                emitRingVertex(radius, yA, rhoA, phiB, sB, tStep);
                glNormal3f(0.0f, -1.0f, 0.0f);
                glTexCoord2f(sA, 0.0f);
                glVertex3f(0.0f, -radius, 0.0f);
                emitRingVertex(radius, yA, rhoA, phiA, sA, tStep);
                glEnd();
            } else {
                glBegin(GL_QUADS);
                emitRingVertex(radius, yA, rhoA, phiA, sA, tA);
                emitRingVertex(radius, yA, rhoA, phiB, sB, tA);
                emitRingVertex(radius, yB, rhoB, phiB, sB, tB);
                emitRingVertex(radius, yB, rhoB, phiA, sA, tB);
                glEnd();
            }
        }
    }
}
