// The small vector type and the degree-based sine and cosine shared by the scene and the camera.
// Angles everywhere in the program are float degrees; these helpers turn them into the extended
// precision sines and cosines that the mesh and the orientation math compute with.
#pragma once

// A point, a direction, or (for the camera) three angles in degrees.
struct Vec3 {
    float x;
    float y;
    float z;
};

// Degrees to radians: the double nearest 1 / 57.2957795131. It is slightly off pi/180, so
// sinDeg(180) is a tiny non-zero number rather than an exact zero.
constexpr double DEG_TO_RAD = 0.01745329251993791;

// Sine and cosine of an angle in degrees, returned in extended precision; each caller rounds
// to float where it stores the result.
long double sinDeg(float degrees);
long double cosDeg(float degrees);
