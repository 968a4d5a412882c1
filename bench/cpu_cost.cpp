// The program's own CPU cost, without the driver: the meshes and a whole display() call per
// frame, and the reading of an image at start, linked against GL entry points that do nothing
// (the recording stand-in of tests/fakegl, built with its log compiled out). The same calls in
// the real program also pay for the driver; bench/run.sh measures that part from outside.
#include "camera/camera.h"
#include "common/vecmath.h"
#include "scene/scene.h"

#include <benchmark/benchmark.h>
#include <string>
#include <thread>

namespace {

// The spheres the frame draws: the sun's two at 5 bands, the Earth and the Moon at 10.
void drawSphereOfCount(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        drawSphere(10.0f, count);
    }
    // Each vertex is one glNormal3f, glTexCoord2f and glVertex3f: 2n cap triangles at each
    // pole and 2n(n - 2) quads between them.
    const int vertices = 2 * (2 * count * 3) + 2 * count * (count - 2) * 4;
    state.counters["vertices"] = vertices;
    state.counters["ns_per_vertex"] =
        benchmark::Counter(static_cast<double>(vertices) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(drawSphereOfCount)
    ->Name("drawSphere")
    ->ArgName("count")
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMicrosecond);

void drawStarBoxOnce(benchmark::State &state) {
    for (auto _ : state) {
        drawStarBox();
    }
}
BENCHMARK(drawStarBoxOnce)->Name("drawStarBox")->Unit(benchmark::kMicrosecond);

// One whole frame: the animation step, the transforms, the state changes and all the meshes.
void displayOneFrame(benchmark::State &state) {
    resetCamera();
    for (auto _ : state) {
        display();
    }
}
BENCHMARK(displayOneFrame)->Name("display")->Unit(benchmark::kMicrosecond);

// The degree sine on its own, for reading the figures above: a sphere takes a sine and a
// cosine of each of its distinct polar angles and longitudes.
void sineOfDegrees(benchmark::State &state) {
    float degrees = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sinDeg(degrees));
        degrees += 18.0f;
        if (degrees > 360.0f) {
            degrees = 0.0f;
        }
    }
}
BENCHMARK(sineOfDegrees)->Name("sinDeg")->Unit(benchmark::kNanosecond);

// Start-up: reading one of the program's images into memory, as each of the three is read
// once before the first frame. By then llvmpipe has started its threads, and from the first
// thread on glibc's stdio locks the stream on every call; so a thread is started (and ended)
// here first, or the figure would be that of a single-threaded program.
void readOneImage(benchmark::State &state) {
    std::thread([] {}).join();
    static unsigned char image[BITMAP_IMAGE_BYTES];
    const std::string path = std::string(KESTRAVO_DATA_DIR) + "/earth.bmp";
    for (auto _ : state) {
        benchmark::DoNotOptimize(readBitmapPixels(path.c_str(), image));
    }
}
BENCHMARK(readOneImage)->Name("readBitmapPixels")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
