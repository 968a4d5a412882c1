// Reading a window's pixels back from the server, saving them as PNG, and waiting for the
// picture to appear or to change.
#include "xdrive.h"

#include <X11/Xlib.h>

#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>
#include <utility>

// The position of a colour mask's lowest set bit, to move that channel down to bit 0.
static int maskShift(unsigned long mask) {
    int shift = 0;
    // For example, a red mask of 0xff0000 is shifted 16 times before its lowest bit is set, giving
    // 16; a zero mask stops the loop at once and gives 0.
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// On failure the Image comes back with no pixels: waitForPicture and waitForPictureChanges tell
// that case apart by rgb.empty().
Image grabWindow(Display *display, Window window) {
    Image image;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return image;
    }
    XImage *pixels = XGetImage(display, window, 0, 0, static_cast<unsigned int>(attributes.width),
                               static_cast<unsigned int>(attributes.height), AllPlanes, ZPixmap);
    if (pixels == nullptr) {
        return image;
    }
    // Read through the visual's masks, which on an 8-bit-per-channel TrueColor screen, such
    // as Xvfb's 24-bit one, pick out whole bytes.
    int redShift = maskShift(pixels->red_mask);
    int greenShift = maskShift(pixels->green_mask);
    int blueShift = maskShift(pixels->blue_mask);
    image.width = attributes.width;
    image.height = attributes.height;
    // Three bytes a pixel, row after row from the top: a 640 by 480 window takes 921600 bytes.
    // writePng finds each row at y * width * 3 in this layout.
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    unsigned char *out = image.rgb.data();
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            unsigned long pixel = XGetPixel(pixels, x, y);
            *out++ = static_cast<unsigned char>((pixel & pixels->red_mask) >> redShift);
            *out++ = static_cast<unsigned char>((pixel & pixels->green_mask) >> greenShift);
            *out++ = static_cast<unsigned char>((pixel & pixels->blue_mask) >> blueShift);
        }
    }
    // The pixels have all been copied into image.rgb by now, so the server's copy can go.
    XDestroyImage(pixels);
    return image;
}

bool writePng(const std::string &path, const Image &image, std::string *error) {
    if (image.width <= 0 || image.height <= 0) {
        *error = "no picture to write";
        return false;
    }
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // When png itself could not be made, info is left null too, so this one test covers both
    // failures.
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        *error = "out of memory";
        return false;
    }
    // libpng reports its errors by jumping back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        *error = "cannot write " + path;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        // The rows are handed over one at a time, each starting at y * width * 3, the layout that
        // grabWindow and readPng produce.
        png_write_row(png, &image.rgb[static_cast<size_t>(y) * image.width * 3]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes reach the file only as it closes, so an error such as a full disk can first
    // show up here.
    if (std::fclose(file) != 0) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

// An image with no bytes counts as black, which is why waitForPicture tests rgb.empty() on its own
// as well.
bool isBlack(const Image &image) {
    for (unsigned char value : image.rgb) {
        if (value != 0) {
            return false;
        }
    }
    return true;
}

Image waitForPicture(Display *display, Window window, double timeoutSeconds) {
    double deadline = nowSeconds() + timeoutSeconds;
    // A do-while, so the window is grabbed at least once even with a timeout of zero. A picture
    // that is still all black counts as not yet drawn.
    do {
        Image image = grabWindow(display, window);
        if (!image.rgb.empty() && !isBlack(image)) {
            return image;
        }
        sleepSeconds(0.02);
    } while (nowSeconds() < deadline);
    return Image{};
}

int waitForPictureChanges(Display *display, Window window, int changes, double timeoutSeconds) {
    double deadline = nowSeconds() + timeoutSeconds;
    // Grabs are taken about 5 ms apart, and only differences between successive grabs are counted:
    // two changes that fall between the same two grabs count as one. The result is below changes
    // when the deadline passes or the window can no longer be read.
    Image last = grabWindow(display, window);
    int seen = 0;
    while (seen < changes && nowSeconds() < deadline) {
        sleepSeconds(0.005);
        Image next = grabWindow(display, window);
        if (next.rgb.empty()) {
            break;
        }
        if (next.rgb != last.rgb) {
            ++seen;
            // The comparison moves on to the newest picture, so each change is counted against the
            // one just before it, not against the first.
            last = std::move(next);
        }
    }
    return seen;
}

Image readPng(const std::string &path, std::string *error) {
    // libpng's simplified interface converts whatever the file holds to 8-bit RGB.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    Image image;
    // On failure the Image comes back with no pixels and error holds libpng's message.
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        *error = path + ": " + png.message;
        return image;
    }
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(png));
    // A row stride of 0 lets libpng work out the stride from the width and format, so rows are
    // packed width * 3 bytes apart, as grabWindow packs them.
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
        *error = path + ": " + png.message;
        png_image_free(&png);
        return image;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb = std::move(rgb);
    return image;
}
