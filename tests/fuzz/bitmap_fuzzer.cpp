// libFuzzer target for the bitmap loader's reading step: every input is written to a file and
// read back as an image. Whatever the bytes, the reader must report success, stay inside the
// image, and write every one of its bytes; a file that holds a whole picture must come back as
// exactly its pixels, each blue, green, red triple turned to red, green, blue.
#include "scene/scene.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// The scene's texture table, which the loader's upload step names; it lives with the scene's
// set-up, which the fuzzer leaves out. Nothing here uploads.
GLuint textureIds[3];

namespace {

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "bitmap reader: %s\n", what);
    std::abort();
}

// The input's file: created once and unlinked at once, so nothing is left behind however the
// run ends, and reached by name through /proc.
struct InputFile {
    int fd = -1;
    std::string path;

    InputFile() {
        const char *base = std::getenv("TMPDIR");
        std::string name =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kestravo-fuzz-XXXXXX";
        fd = mkstemp(name.data());
        if (fd < 0 || unlink(name.c_str()) != 0) {
            fail("cannot make a scratch file");
        }
        path = "/proc/self/fd/" + std::to_string(fd);
    }

    void hold(const uint8_t *data, size_t size) const {
        if (ftruncate(fd, 0) != 0 ||
            (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) {
            fail("cannot write the scratch file");
        }
    }
};

// Reads the file into an image that starts out filled with `fill`. The image is a heap block
// of exactly the image's size, so a write past its end is caught by AddressSanitizer.
std::vector<unsigned char> readFilled(const std::string &path, unsigned char fill) {
    std::vector<unsigned char> image(BITMAP_IMAGE_BYTES, fill);
    if (!readBitmapPixels(path.c_str(), image.data())) {
        fail("an existing file was reported as unreadable");
    }
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const InputFile file;
    file.hold(data, size);

    // A byte the reader wrote is the same however the image started out; one it skipped keeps
    // the fill, and the two fills differ.
    std::vector<unsigned char> image = readFilled(file.path, 0x00);
    if (image != readFilled(file.path, 0xff)) {
        fail("some image bytes were never written");
    }

    const size_t whole = BITMAP_HEADER_BYTES + BITMAP_IMAGE_BYTES;
    if (size >= whole) {
        const uint8_t *pixels = data + BITMAP_HEADER_BYTES;
        for (size_t i = 0; i < BITMAP_IMAGE_BYTES; i += 3) {
            if (image[i] != pixels[i + 2] || image[i + 1] != pixels[i + 1] ||
                image[i + 2] != pixels[i]) {
                fail("a whole picture did not come back as its pixels");
            }
        }
    }
    return 0;
}
