// The sphere mesh that serves every round body in the scene: a latitude-longitude grid around
// the local y axis, with a normal and a whole-globe texture coordinate at every vertex. It is
// sent in immediate mode on every call and sets no render state: the caller's colour,
// texture, lighting and transform apply to all of it.
//
// Longitude 0 lies toward -z and grows clockwise seen from above the north pole (90 degrees is
// toward +x), so the texture's seam lies on the meridian toward -z.
//
// A mesh depends on nothing but its radius and its band count, and every frame draws the same
// four spheres. So the first call for a radius and a count works its mesh out into static
// storage, and every later call sends those very values again: a frame takes no sine, cosine
// or division at all. There is room for a few meshes of a modest count; a sphere that finds
// no room is worked out anew on every call and sent as it goes, to the same values.
//
// Working a mesh out: sines and cosines are by far the dearest part of a vertex, yet every
// vertex lies where one of a few parallels meets one of a few meridians. So each parallel is
// worked out once, as its band comes, and the meridians once into a small table on the stack;
// the vertices then only multiply. The values are kept exactly as a vertex would compute them
// for itself (the parallels rounded to float, the sines and cosines in extended precision), so
// the mesh is the same to the last bit.
#include "scene/scene.h"

#include "common/vecmath.h"

static const int MIN_BANDS = 3;       // fewer bands could not hold a row of quads between the caps
static const int TABLED_SLICES = 128; // slices whose meridians fit the table; finer spheres
                                      // work each slice's meridians out where they are used
static const int KEPT_MESHES = 8;     // meshes kept: the scene draws four
static const int KEPT_BANDS = 16;     // the finest mesh that is kept, in bands

// The vertices of a mesh of n bands: 3 for each of the 2n triangles of each cap, 4 for each
// of the 2n quads of each of the n - 2 bands between them.
constexpr int verticesOfMesh(int n) {
    return 2 * (2 * n * 3) + (n - 2) * (2 * n * 4);
}

// One vertex, as it is passed to GL.
struct SphereVertex {
    GLfloat normal[3];
    GLfloat texCoord[2];
    GLfloat position[3];
};

// A mesh worked out once: its vertices in the order they are sent, cell after cell, band
// after band from the north pole.
struct KeptMesh {
    float radius;
    int bands;
    SphereVertex vertices[verticesOfMesh(KEPT_BANDS)];
};

// Filled from the front and never emptied: the first meshes drawn keep their places.
static KeptMesh keptMeshes[KEPT_MESHES];
static int keptMeshCount;

// --- Working a mesh out -------------------------------------------------------------------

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

// The vertex where a parallel meets a meridian. Its normal is the position over the radius,
// which points straight out of the sphere.
static SphereVertex ringVertex(float radius, Parallel parallel, Meridian meridian, float s,
                               float t) {
    float x = parallel.rho * meridian.sine;
    float z = -static_cast<float>(parallel.rho * meridian.cosine);
    return SphereVertex{{x / radius, parallel.y / radius, z / radius}, {s, t}, {x, parallel.y, z}};
}

static void sendVertex(const SphereVertex &vertex) {
    glNormal3f(vertex.normal[0], vertex.normal[1], vertex.normal[2]);
    glTexCoord2f(vertex.texCoord[0], vertex.texCoord[1]);
    glVertex3f(vertex.position[0], vertex.position[1], vertex.position[2]);
}

// Where the vertices of a mesh being worked out go: into a kept mesh, or, when there is none,
// straight to GL, each cell between a glBegin and a glEnd of its own.
struct MeshOutput {
    SphereVertex *kept; // the next vertex of the kept mesh; nullptr: send at once
};

static void beginCell(MeshOutput &out, GLenum mode) {
    if (out.kept == nullptr) {
        glBegin(mode);
    }
}

static void putVertex(MeshOutput &out, const SphereVertex &vertex) {
    if (out.kept != nullptr) {
        *out.kept++ = vertex;
    } else {
        sendVertex(vertex);
    }
}

static void endCell(MeshOutput &out) {
    if (out.kept == nullptr) {
        glEnd();
    }
}

// Works out the mesh of n bands (at least MIN_BANDS) and the given radius, cell after cell.
static void workOutMesh(float radius, int n, MeshOutput &out) {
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
                beginCell(out, GL_TRIANGLES);
                putVertex(out, SphereVertex{{0.0f, 1.0f, 0.0f}, {sA, 1.0f}, {0.0f, radius, 0.0f}});
                putVertex(out, ringVertex(radius, lower, slice.east, sB, 1 - tStep));
                putVertex(out, ringVertex(radius, lower, slice.west, sA, 1 - tStep));
                endCell(out);
            } else if (i == n - 1) {
                beginCell(out, GL_TRIANGLES);
                putVertex(out, ringVertex(radius, upper, slice.east, sB, tStep));
                putVertex(out,
                          SphereVertex{{0.0f, -1.0f, 0.0f}, {sA, 0.0f}, {0.0f, -radius, 0.0f}});
                putVertex(out, ringVertex(radius, upper, slice.west, sA, tStep));
                endCell(out);
            } else {
                beginCell(out, GL_QUADS);
                putVertex(out, ringVertex(radius, upper, slice.west, sA, tA));
                putVertex(out, ringVertex(radius, upper, slice.east, sB, tA));
                putVertex(out, ringVertex(radius, lower, slice.east, sB, tB));
                putVertex(out, ringVertex(radius, lower, slice.west, sA, tB));
                endCell(out);
            }
        }
    }
}

// --- Kept meshes --------------------------------------------------------------------------

// The kept mesh of this radius and count: found, or worked out now if there is room for it;
// nullptr if there is none.
static const KeptMesh *keptMeshOf(float radius, int n) {
    for (int k = 0; k < keptMeshCount; ++k) {
        if (keptMeshes[k].radius == radius && keptMeshes[k].bands == n) {
            return &keptMeshes[k];
        }
    }
    if (keptMeshCount == KEPT_MESHES || n > KEPT_BANDS) {
        return nullptr;
    }
    KeptMesh &mesh = keptMeshes[keptMeshCount++];
    mesh.radius = radius;
    mesh.bands = n;
    MeshOutput out = {mesh.vertices};
    workOutMesh(radius, n, out);
    return &mesh;
}

// Sends a kept mesh: the caps' cells are triangles, all others quads.
static void sendKeptMesh(const KeptMesh &mesh) {
    const SphereVertex *vertex = mesh.vertices;
    for (int i = 0; i < mesh.bands; ++i) {
        bool cap = i == 0 || i == mesh.bands - 1;
        for (int j = 0; j < 2 * mesh.bands; ++j) {
            glBegin(cap ? GL_TRIANGLES : GL_QUADS);
            for (int corner = 0; corner < (cap ? 3 : 4); ++corner) {
                sendVertex(*vertex++);
            }
            glEnd();
        }
    }
}

void drawSphere(float radius, int count) {
    // The normals are divided by the radius: a sphere that is not there draws nothing.
    if (!(radius > 0.0f)) {
        return;
    }
    int n = count < MIN_BANDS ? MIN_BANDS : count;

    if (const KeptMesh *mesh = keptMeshOf(radius, n)) {
        sendKeptMesh(*mesh);
    } else {
        MeshOutput out = {nullptr};
        workOutMesh(radius, n, out);
    }
}
