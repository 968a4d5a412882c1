// Pure orientation math: from the camera's three angles to the direction in which it flies,
// and the vector arithmetic that takes a step along it. Nothing here touches OpenGL or any
// process-wide variable.
#include "camera/camera.h"

Vec3 addVec3(Vec3 a, Vec3 b) {
    return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 scaleVec3(Vec3 v, float s) {
    return Vec3{v.x * s, v.y * s, v.z * s};
}

Mat3 rotationFromAngles(Vec3 angles) {
    // The matrix is built for a pitch angle that grows downward, so the camera's pitch (which
    // grows upward) is negated first.
    float q = -angles.x;
    long double sq = sinDeg(q), cq = cosDeg(q);
    long double sh = sinDeg(angles.y), ch = cosDeg(angles.y);
    long double sr = sinDeg(angles.z), cr = cosDeg(angles.z);

    Mat3 r;
    r.m[0] = static_cast<float>(ch * cq);
    r.m[1] = static_cast<float>(sh * cq);
    r.m[2] = static_cast<float>(-sq);
    r.m[3] = static_cast<float>(sq * sr * ch - cr * sh);
    r.m[4] = static_cast<float>(sq * sh * sr + ch * cr);
    r.m[5] = static_cast<float>(cq * sr);
    r.m[6] = static_cast<float>(sq * ch * cr + sh * sr);
    r.m[7] = static_cast<float>(sq * sh * cr - ch * sr);
    r.m[8] = static_cast<float>(cq * cr);
    return r;
}

Vec3 transformVec3(Vec3 v, Mat3 m) {
    // Row 1 is the image of the x axis, row 2 of the y axis and row 0 of the z axis, each
    // read in the order (second, third, first) entry.
    Vec3 r;
    r.x = m.m[4] * v.x + m.m[7] * v.y + m.m[1] * v.z;
    r.y = m.m[5] * v.x + m.m[8] * v.y + m.m[2] * v.z;
    r.z = m.m[3] * v.x + m.m[6] * v.y + m.m[0] * v.z;
    return r;
}

Vec3 viewDirection(Vec3 angles) {
    // The image of the z axis: (sin H cos P, sin P, cos H cos P). Roll does not enter it.
    const Vec3 forward = {0.0f, 0.0f, 1.0f};
    return transformVec3(forward, rotationFromAngles(angles));
}
