// The numbers of the animated frame: how fast the bodies move, where they are, how large and
// how finely meshed they are, and the colours they are drawn in. display() draws with them,
// and the benchmarks' floor program draws the very same frame with them.
#pragma once

#include <GL/gl.h>

constexpr double EARTH_SPIN_STEP = 1.0;                 // degrees per frame
constexpr double MOON_ORBIT_STEP = 0.03663003663003663; // degrees per frame: 1 / 27.3
constexpr double FULL_TURN = 360.0;                     // degrees

constexpr GLfloat SUN_DISTANCE = 500.0f;   // world units from the eye, toward world -x
constexpr GLfloat SUN_CORE_RADIUS = 5.0f;  // world units
constexpr GLfloat SUN_HALO_RADIUS = 10.0f; // world units
constexpr int SUN_BANDS = 5;               // sphere subdivision of the sun's two spheres
constexpr GLfloat EARTH_TILT = 23.0f;      // degrees about world z, the axis leaning sunward
constexpr GLfloat EARTH_RADIUS = 10.0f;    // world units
constexpr GLfloat MOON_DISTANCE = 185.0f;  // world units from the Earth's centre
constexpr GLfloat MOON_TILT = 10.0f;       // degrees about the Moon's own x axis
constexpr GLfloat MOON_RADIUS = 2.72f;     // world units
constexpr int BODY_BANDS = 10;             // sphere subdivision of the Earth and the Moon

// The sun is a pale yellow; its alpha weights the halo's additive glow.
constexpr GLfloat SUN_COLOUR[4] = {1.0f, 1.0f, 0.9f, 0.3f};
// Textured bodies are drawn in white so that the texture shows its own colours.
constexpr GLfloat WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
