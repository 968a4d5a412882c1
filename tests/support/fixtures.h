// Small fixtures shared by the tests: bitmap files made to order, a scratch directory that
// cleans up after itself, and the path of the project's own images.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

struct Rgb {
    unsigned char r, g, b;
};

inline bool operator==(Rgb a, Rgb b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

inline std::ostream &operator<<(std::ostream &out, Rgb c) {
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

constexpr int FIXTURE_SIZE = 256;                            // pixels per side of a good bitmap
constexpr int FIXTURE_HEADER = 54;                           // bytes before the pixels
constexpr int FIXTURE_PIXEL_BYTES = 256 * 256 * 3;           // bytes of pixel data
constexpr int FIXTURE_FILE_BYTES = 54 + FIXTURE_PIXEL_BYTES; // a complete file

// A 24-bit, bottom-up, 256 by 256 bitmap whose pixel at (column, row counted from the BOTTOM
// of the picture) has the colour colourAt(column, row). The header is a real one, so the
// file is what an image editor would write.
inline std::vector<unsigned char> makeBitmap(const std::function<Rgb(int, int)> &colourAt) {
    std::vector<unsigned char> file(FIXTURE_FILE_BYTES, 0);
    auto put32 = [&file](int offset, unsigned value) {
        for (int i = 0; i < 4; ++i) {
            file[offset + i] = static_cast<unsigned char>(value >> (8 * i));
        }
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, FIXTURE_FILE_BYTES);
    put32(10, FIXTURE_HEADER);
    put32(14, 40);
    put32(18, FIXTURE_SIZE);
    put32(22, FIXTURE_SIZE);
    file[26] = 1;
    file[28] = 24;
    put32(34, FIXTURE_PIXEL_BYTES);
    for (int row = 0; row < FIXTURE_SIZE; ++row) {
        for (int column = 0; column < FIXTURE_SIZE; ++column) {
            Rgb c = colourAt(column, row);
            int at = FIXTURE_HEADER + 3 * (FIXTURE_SIZE * row + column);
            file[at] = c.b;
            file[at + 1] = c.g;
            file[at + 2] = c.r;
        }
    }
    return file;
}

inline std::vector<unsigned char> solidBitmap(Rgb colour) {
    return makeBitmap([colour](int, int) { return colour; });
}

inline void writeFile(const std::string &path, const std::vector<unsigned char> &bytes) {
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A fresh directory under /tmp, removed with everything in it when the object goes.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        char name[] = "/tmp/kestravo-test-XXXXXX";
        if (mkdtemp(name) == nullptr) {
            std::abort();
        }
        path = name;
    }
    ~ScratchDir() {
        std::string command = "rm -rf '" + path + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "could not remove %s\n", path.c_str());
        }
    }
    std::string file(const std::string &name) const {
        return path + "/" + name;
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
};

// Runs the test body with the process's current directory switched, and switches back.
struct WorkingDirectory {
    std::string previous;
    explicit WorkingDirectory(const std::string &path) {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer) == nullptr || chdir(path.c_str()) != 0) {
            std::abort();
        }
        previous = buffer;
    }
    ~WorkingDirectory() {
        if (chdir(previous.c_str()) != 0) {
            std::abort();
        }
    }
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;
};
