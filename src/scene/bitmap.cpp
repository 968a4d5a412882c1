// The bitmap texture loader. It reads one fixed image shape, an uncompressed 24-bit bitmap of
// 256 by 256 pixels behind the usual 54 bytes of headers, without looking at the headers at
// all, and uploads it as an RGB texture. Reading is kept apart from the upload so that it can
// be checked (and fed arbitrary bytes) without a GL context.
#include "scene/scene.h"

#include <cstdio>

static const int BYTES_PER_PIXEL = 3; // blue, green, red in the file

// Holding a stream's lock for a run of reads is POSIX's flockfile; Windows' C runtime names
// the same thing _lock_file.
static void lockStream(FILE *file) {
#if defined(_WIN32)
    _lock_file(file);
#else
    flockfile(file);
#endif
}

static void unlockStream(FILE *file) {
#if defined(_WIN32)
    _unlock_file(file);
#else
    funlockfile(file);
#endif
}

bool readBitmapPixels(const char *fileName, unsigned char image[BITMAP_IMAGE_BYTES]) {
    FILE *file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        return false;
    }

    // The file is read a byte at a time, and by now the GL driver has started threads of its
    // own, so each fgetc and feof would take and give back the stream's lock: most of the time
    // a load takes. Holding the lock over the whole read leaves each of them only a check that
    // this thread already has it. The calls, and the bytes they read, stay the same.
    lockStream(file);

    // The headers are consumed by reading, never examined: every file is taken to have the
    // one layout this program ships.
    for (int skipped = 0; !std::feof(file) && skipped < BITMAP_HEADER_BYTES; ++skipped) {
        std::fgetc(file);
    }

    // The holder keeps the bytes of the pixel being read. Once the file ends it stops
    // changing, so every later pixel repeats the one during which the end was met. Bytes that
    // no read ever reached (a file of 55 bytes or fewer) are black.
    unsigned char holder[BYTES_PER_PIXEL] = {0, 0, 0};
    for (int pixel = 0; pixel < BITMAP_SIZE * BITMAP_SIZE; ++pixel) {
        for (int k = 0; k < BYTES_PER_PIXEL; ++k) {
            if (std::feof(file)) {
                break;
            }
            holder[k] = static_cast<unsigned char>(std::fgetc(file));
        }
        // The file stores blue, green, red; the texture wants red, green, blue.
        unsigned char *rgb = image + BYTES_PER_PIXEL * pixel;
        rgb[0] = holder[2];
        rgb[1] = holder[1];
        rgb[2] = holder[0];
    }

    unlockStream(file);
    std::fclose(file);
    return true;
}

void loadBitmapTexture(const char *fileName, int slot) {
    unsigned char image[BITMAP_IMAGE_BYTES];
    if (!readBitmapPixels(fileName, image)) {
        return;
    }

    // The file's first row (a bitmap's bottom row) becomes texture row 0, at t = 0, so the
    // picture is mapped upright. Repeat wrapping lets the star box tile its texture.
    glBindTexture(GL_TEXTURE_2D, textureIds[slot]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, BITMAP_SIZE, BITMAP_SIZE, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 image);
}
