// Reading and writing RGB PNG files for tests that compare what the host drew.
#pragma once

#include <png.h>

#include <gtest/gtest.h>

#include <cstdlib>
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

// Writes the image as the new golden one when VORLANE_UPDATE_GOLDEN is set (review it
// before committing) and says so; false otherwise.
inline bool updateGoldenIfAsked(const std::string& golden, const RgbImage& got) {
    if (!std::getenv("VORLANE_UPDATE_GOLDEN")) return false;
    EXPECT_TRUE(writePng(golden, got)) << golden;
    return true;
}

// Expects the image to match the golden one: same size, at most one pixel in 500 off by
// more than 16 in a channel.
inline void expectMatchesGolden(const std::string& golden, const RgbImage& got) {
    RgbImage want;
    ASSERT_TRUE(readPng(golden, &want)) << golden;
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    size_t differing = 0;
    for (size_t i = 0; i < got.rgb.size(); i += 3) {
        bool same = true;
        for (int c = 0; c < 3; ++c) same = same && std::abs(got.rgb[i + c] - want.rgb[i + c]) <= 16;
        if (!same) ++differing;
    }
    EXPECT_LE(differing, got.rgb.size() / 3 / 500) << "pixels differing from the golden image: " << differing;
}

}  // namespace testsupport
