// The sphere mesh, call for call and bit for bit, against a reference generator written here
// from the mesh's rules in the plainest way: every vertex computes its own sines and cosines.
// However drawSphere is arranged inside (whatever it shares between vertices or works out
// ahead), the calls it makes and every float it passes must stay exactly these.
#include "common/vecmath.h"
#include "scene/scene.h"

#include "recording.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A call as the reference expects it: the entry point and its arguments as floats.
struct ExpectedCall {
    std::string name;
    std::vector<float> args;
};

class ReferenceSphere {
  public:
    std::vector<ExpectedCall> calls;

    ReferenceSphere(float radius, int count) : r(radius) {
        if (!(radius > 0.0f)) {
            return;
        }
        const int n = count < 3 ? 3 : count;
        const float a = 180.0 / n;        // degrees per band and per slice
        const float ds = (1.0 / n) * 0.5; // s per slice
        const float dt = 1.0 / n;         // t per band
        for (int i = 0; i < n; ++i) {
            const float thetaA = i * a;
            const float thetaB = thetaA + a;
            const float ta = 1 - i * dt;
            const float tb = 1 - (i + 1) * dt;
            for (int j = 0; j < 2 * n; ++j) {
                const float phiA = j * a;
                const float phiB = phiA + a;
                const float sA = j * ds;
                const float sB = (j + 1) * ds;
                if (i == 0) {
                    begin(GL_TRIANGLES);
                    vertex({0.0f, 1.0f, 0.0f}, {sA, 1.0f}, {0.0f, r, 0.0f});
                    onSphere(thetaB, phiB, sB, 1 - dt);
                    onSphere(thetaB, phiA, sA, 1 - dt);
                } else if (i == n - 1) {
                    begin(GL_TRIANGLES);
                    onSphere(thetaA, phiB, sB, dt);
                    vertex({0.0f, -1.0f, 0.0f}, {sA, 0.0f}, {0.0f, -r, 0.0f});
                    onSphere(thetaA, phiA, sA, dt);
                } else {
                    begin(GL_QUADS);
                    onSphere(thetaA, phiA, sA, ta);
                    onSphere(thetaA, phiB, sB, ta);
                    onSphere(thetaB, phiB, sB, tb);
                    onSphere(thetaB, phiA, sA, tb);
                }
                calls.push_back({"glEnd", {}});
            }
        }
    }

  private:
    float r;

    void begin(GLenum mode) {
        calls.push_back({"glBegin", {static_cast<float>(mode)}});
    }

    void vertex(std::vector<float> normal, std::vector<float> tex, std::vector<float> position) {
        calls.push_back({"glNormal3f", normal});
        calls.push_back({"glTexCoord2f", tex});
        calls.push_back({"glVertex3f", position});
    }

    // The point at polar angle theta (from +y) and longitude phi, everything worked out
    // afresh: the parallel's height and radius, then the point on it, then its normal.
    void onSphere(float theta, float phi, float s, float t) {
        const float y = r * cosDeg(theta);
        const float rho = r * sinDeg(theta);
        const float x = rho * sinDeg(phi);
        const float z = -static_cast<float>(rho * cosDeg(phi));
        vertex({x / r, y / r, z / r}, {s, t}, {x, y, z});
    }
};

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string show(const ExpectedCall &call) {
    std::string text = call.name + "(";
    char number[32];
    for (std::size_t k = 0; k < call.args.size(); ++k) {
        std::snprintf(number, sizeof number, "%s%.9g", k == 0 ? "" : ", ", call.args[k]);
        text += number;
    }
    return text + ")";
}

// Every argument was passed as a float, which the stand-in holds exactly as a double. It is
// compared as a float, bit for bit, so that even a zero of the other sign is a difference.
bool sameCall(const GlCall &recorded, const ExpectedCall &expected) {
    if (recorded.name != expected.name || recorded.args.size() != expected.args.size()) {
        return false;
    }
    for (std::size_t k = 0; k < expected.args.size(); ++k) {
        if (bitsOf(static_cast<float>(recorded.args[k])) != bitsOf(expected.args[k])) {
            return false;
        }
    }
    return true;
}

struct SphereCase {
    float radius;
    int count;
};

// The scene's own spheres (the sun's 5 and 10 at 5 bands, the Moon's 2.72 and the Earth's 10
// at 10 bands) and the smallest mesh, each size at each subdivision. Their angle steps (60, 36
// and 18 degrees) are exact floats, so adding a step to an angle and multiplying the next index
// by the step agree. At 7, 11 and 17 bands they do not everywhere: 7 has longitudes where the
// two differ, 11 and 17 polar angles too. 64 bands fill the table of meridians that a call
// works out ahead, and 65 are one band too many for it. Then the limits: a count below 3,
// which draws the mesh of 3, and radii that draw nothing.
const SphereCase CASES[] = {
    {1.0f, 3},   {2.72f, 3}, {5.0f, 3},   {10.0f, 3}, {1.0f, 5},   {2.72f, 5}, {5.0f, 5},
    {10.0f, 5},  {1.0f, 10}, {2.72f, 10}, {5.0f, 10}, {10.0f, 10}, {1.0f, 7},  {2.72f, 11},
    {10.0f, 17}, {1.0f, 64}, {2.72f, 65}, {2.72f, 2}, {10.0f, 0},  {0.0f, 5},  {-1.0f, 10},
};

// Records one call of drawSphere and compares it, call by call, with the reference.
void expectTheReferenceCalls(const SphereCase &c) {
    SCOPED_TRACE("radius " + std::to_string(c.radius) + ", count " + std::to_string(c.count));
    const std::vector<GlCall> recorded = recordOf([&] { drawSphere(c.radius, c.count); });
    const std::vector<ExpectedCall> expected = ReferenceSphere(c.radius, c.count).calls;

    ASSERT_EQ(recorded.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        ASSERT_TRUE(sameCall(recorded[k], expected[k]))
            << "call " << k << ": made " << describe(recorded[k]) << ", expected "
            << show(expected[k]);
    }
}

} // namespace

TEST(SphereReference, EveryCallAndEveryFloatMatchThePlainGenerator) {
    for (const SphereCase &c : CASES) {
        expectTheReferenceCalls(c);
    }
}

// drawSphere keeps the first few meshes it works out and sends them again on later calls.
// The cases hold more distinct spheres than it keeps and some finer than it keeps, and a count
// below 3 meets the kept mesh of 3: so over three rounds, kept meshes sent again and meshes
// worked out anew on every call must all still be the reference's, every time.
TEST(SphereReference, LaterCallsForTheSameSphereMakeTheSameCalls) {
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const SphereCase &c : CASES) {
            expectTheReferenceCalls(c);
        }
    }
}
