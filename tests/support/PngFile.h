// Reading and writing RGB PNG files for tests that compare what the host drew.
#pragma once

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

// RGB rows, top row first.
struct RgbImage {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

inline bool readPng(const std::string& path, RgbImage* out) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    img.format = PNG_FORMAT_RGB;
    out->width = static_cast<int>(img.width);
    out->height = static_cast<int>(img.height);
    out->rgb.resize(PNG_IMAGE_SIZE(img));
    return png_image_finish_read(&img, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

inline bool writePng(const std::string& path, const RgbImage& in) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(in.width);
    img.height = static_cast<png_uint_32>(in.height);
    img.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&img, path.c_str(), 0, in.rgb.data(), 0, nullptr) != 0;
}

}  // namespace testsupport
