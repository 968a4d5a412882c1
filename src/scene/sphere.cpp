// The sphere mesh that serves every round body in the scene: a latitude-longitude grid around
// the local y axis, with a normal and a whole-globe texture coordinate at every vertex. It is
// emitted afresh on every call in immediate mode and sets no render state: the caller's
// colour, texture, lighting and transform apply to all of it.
//
// Longitude 0 lies toward -z and grows clockwise seen from above the north pole (90 degrees is
// toward +x), so the texture's seam lies on the meridian toward -z.
//
// Sines and cosines are by far the dearest part of a vertex, yet every vertex lies where one
// of a few parallels meets one of a few meridians. So each parallel is worked out once, as its
// band comes, and each call works out its meridians once into a small table on the stack; the
// vertices then only multiply. The values are kept exactly as a vertex would compute them for
// itself (the parallels rounded to float, the sines and cosines in extended precision), so the
// mesh is the same to the last bit.
#include "scene/scene.h"

#include "common/vecmath.h"

static const int MIN_BANDS = 3;       // fewer bands could not hold a row of quads between the caps
static const int TABLED_SLICES = 128; // slices whose meridians fit the table; finer spheres
                                      // work each slice's meridians out where they are used

// A parallel of latitude: its height and its radius, both rounded to float, as every vertex
// on it uses them.
struct Parallel {
    float y;
    float rho;
};

// A meridian: the sine and cosine of its longitude, in extended precision.
struct Meridian {
    long double sine;
    long double cosine;
};

// Slice j lies between its west meridian at phiA = j * step and its east one at
// phiB = phiA + step.
struct Slice {
    Meridian west;
    Meridian east;
};

static Parallel parallelAt(float radius, float theta) {
    return Parallel{static_cast<float>(radius * cosDeg(theta)),
                    static_cast<float>(radius * sinDeg(theta))};
}

static Meridian meridianAt(float phi) {
    return Meridian{sinDeg(phi), cosDeg(phi)};
}

static Slice sliceAt(int j, float step) {
    float phiA = j * step;
    float phiB = phiA + step;
    return Slice{meridianAt(phiA), meridianAt(phiB)};
}

// Fills table with the meridians of all 2n slices. Neighbouring slices share a meridian when
// the sum that ends one lands exactly on the product that starts the next. That always holds
// when the step is an exact float (60, 36 and 18 degrees for 3, 5 and 10 bands) but not for
// every count, so the angles are compared and only a truly shared meridian is reused.
static void tabulateSlices(Slice table[], int n, float step) {
    for (int j = 0; j < 2 * n; ++j) {
        float phiA = j * step;
        bool shared = j > 0 && phiA == (j - 1) * step + step;
        Meridian west = shared ? table[j - 1].east : meridianAt(phiA);
        table[j] = Slice{west, meridianAt(phiA + step)};
    }
}

// Emits the vertex where a parallel meets a meridian. Its normal is the position over the
// radius, which points straight out of the sphere.
static void emitRingVertex(float radius, Parallel parallel, Meridian meridian, float s, float t) {
    float x = parallel.rho * meridian.sine;
    float z = -static_cast<float>(parallel.rho * meridian.cosine);
    glNormal3f(x / radius, parallel.y / radius, z / radius);
    glTexCoord2f(s, t);
    glVertex3f(x, parallel.y, z);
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

    Slice table[TABLED_SLICES];
    bool tabled = 2 * n <= TABLED_SLICES;
    if (tabled) {
        tabulateSlices(table, n, step);
    }

    Parallel lower = {0.0f, 0.0f}; // the lower parallel of the band before
    for (int i = 0; i < n; ++i) {
        // Polar angles of the band's upper and lower parallels, measured from +y. As with the
        // meridians, a band shares its upper parallel with the band before only when the two
        // angles are exactly equal.
        float thetaA = i * step;
        float thetaB = thetaA + step;
        bool shared = i > 0 && thetaA == (i - 1) * step + step;
        Parallel upper = shared ? lower : parallelAt(radius, thetaA);
        lower = parallelAt(radius, thetaB);
        float tA = 1 - i * tStep;
        float tB = 1 - (i + 1) * tStep;

        for (int j = 0; j < 2 * n; ++j) {
            Slice slice = tabled ? table[j] : sliceAt(j, step);
            float sA = j * sStep;
            float sB = (j + 1) * sStep;

            // Each cell is wound counter-clockwise seen from outside, so only the outer
            // surface survives back-face culling.
            if (i == 0) {
                glBegin(GL_TRIANGLES);
                glNormal3f(0.0f, 1.0f, 0.0f);
                glTexCoord2f(sA, 1.0f);
                glVertex3f(0.0f, radius, 0.0f);
                emitRingVertex(radius, lower, slice.east, sB, 1 - tStep);
                emitRingVertex(radius, lower, slice.west, sA, 1 - tStep);
                glEnd();
            } else if (i == n - 1) {
                glBegin(GL_TRIANGLES);
                emitRingVertex(radius, upper, slice.east, sB, tStep);
                glNormal3f(0.0f, -1.0f, 0.0f);
                glTexCoord2f(sA, 0.0f);
                glVertex3f(0.0f, -radius, 0.0f);
                emitRingVertex(radius, upper, slice.west, sA, tStep);
                glEnd();
            } else {
                glBegin(GL_QUADS);
                emitRingVertex(radius, upper, slice.west, sA, tA);
                emitRingVertex(radius, upper, slice.east, sB, tA);
                emitRingVertex(radius, lower, slice.east, sB, tB);
                emitRingVertex(radius, lower, slice.west, sA, tB);
                glEnd();
            }
        }
    }
}
