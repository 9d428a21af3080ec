/*
 * Checks the stb-based image reader by building small PNG, BMP, TGA and JPEG files in memory and
 * passing their bytes to readInfo, decode and pngHoldsPixels. readInfo reports the file kind,
 * stated format and size from the header alone, and decode must produce one surface in a memory
 * format that can differ from the stated one. A group of helpers then rewrites header sizes or
 * chunk lengths in those files. The bad files must return InvalidData and leave no surfaces, must
 * not allocate near the size the header claims, and must not pass the kMaxPixels bound.
 */
#include "platform/image/stb_decoder.h"

#include <gtest/gtest.h>

#include "platform/image/pixel_extent.h"
#include "tests/support/image_writer.h"
#include "tests/support/largest_allocation.h"

using namespace platform::image;
using namespace imagetest;

namespace {

// Assembles pixel (x, y) from its four bytes, lowest address in the lowest bits, so the byte at
// offset 3 becomes the top byte that the tests compare with alpha. Example: width 8, x 1, y 2
// reads from offset (2 * 8 + 1) * 4 = 68.
uint32_t decodedArgbAt(const Level& l, uint32_t x, uint32_t y) {
    const uint8_t* p = &l.bytes[(static_cast<size_t>(y) * l.width + x) * 4];
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Replaces the width and height of a JPEG's frame header (big-endian, after the precision byte).
std::string withJpegSize(std::string file, uint16_t w, uint16_t h) {
    // Walks the segments from offset 2, past the two-byte start marker. Each segment's big-endian
    // length counts its own two length bytes but not the marker, so a segment at 2 with length 16
    // moves the walk to 20. The bound keeps offset at + 8 inside the file. If no frame header is
    // found, the file comes back unchanged.
    for (size_t at = 2; at + 9 < file.size();) {
        const uint8_t marker = static_cast<uint8_t>(file[at + 1]);
        if (marker == 0xC0 || marker == 0xC2) {
            // Offset at + 4 holds the precision byte, so height takes bytes 5 and 6 and width
            // takes bytes 7 and 8.
            file[at + 5] = static_cast<char>(h >> 8), file[at + 6] = static_cast<char>(h);
            file[at + 7] = static_cast<char>(w >> 8), file[at + 8] = static_cast<char>(w);
            return file;
        }
        at += 2 + (static_cast<uint8_t>(file[at + 2]) << 8 | static_cast<uint8_t>(file[at + 3]));
    }
    return file;
}

// Replaces the width and height of a PNG's header chunk (big-endian; stb does not check its CRC).
std::string withPngSize(std::string file, uint32_t w, uint32_t h) {
    // After the 8-byte signature come the header chunk's 4-byte length and 4-byte type, so its
    // data starts at 16: width at 16 to 19, height at 20 to 23. Byte i takes shift 24 - 8i, so
    // 8192 (0x2000) is written as 00 00 20 00.
    for (int i = 0; i < 4; ++i) {
        file[16 + i] = static_cast<char>(w >> (24 - 8 * i));
        file[20 + i] = static_cast<char>(h >> (24 - 8 * i));
    }
    return file;
}

// True only if each of the four 8-bit lanes differs by at most tolerance. With tolerance 8,
// 0xFFFE0003 against 0xFFFF0000 differs by 3, 0, 1 and 0, so it passes.
bool near(uint32_t a, uint32_t b, int tolerance) {
    for (int s = 0; s < 32; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance) return false;
    return true;
}

}  // namespace

TEST(StbDecoder, EveryFileKindWithItsSizeFormatAndPixels) {
    // Field format is what readInfo reports for the file, memory is the pixel format decode
    // produces, and tolerance allows for lossy JPEG colours. RGB PNG and BMP report R8G8B8 but
    // decode to A8R8G8B8; JPEG reports X8R8G8B8.
    struct Case {
        const char* name;
        std::string file;
        FileFormat fileFormat;
        Format format;
        Format memory;
        int tolerance;
    } cases[] = {
        {"png rgba", png(8, 6, 4, quadrants(8, 6, 4, 0x80)), FILE_PNG, FMT_A8R8G8B8, FMT_A8R8G8B8, 0},
        {"png rgb", png(8, 6, 3, quadrants(8, 6, 3)), FILE_PNG, FMT_R8G8B8, FMT_A8R8G8B8, 0},
        {"png gray", png(8, 6, 1, quadrants(8, 6, 1)), FILE_PNG, FMT_L8, FMT_L8, 0},
        {"png gray alpha", png(8, 6, 2, quadrants(8, 6, 2, 0x40)), FILE_PNG, FMT_A8L8, FMT_A8L8, 0},
        {"bmp", bmp(8, 6, 3, quadrants(8, 6, 3)), FILE_BMP, FMT_R8G8B8, FMT_A8R8G8B8, 0},
        {"tga", tga(8, 6, 4, quadrants(8, 6, 4, 0xC0)), FILE_TGA, FMT_A8R8G8B8, FMT_A8R8G8B8, 0},
        {"jpg", jpg(16, 16, 3, quadrants(16, 16, 3)), FILE_JPG, FMT_X8R8G8B8, FMT_A8R8G8B8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* d = reinterpret_cast<const uint8_t*>(c.file.data());
        ImageInfo info;
        ASSERT_TRUE(readInfo(d, c.file.size(), info));
        EXPECT_EQ(info.fileFormat, c.fileFormat);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.mipLevels, 1u);
        EXPECT_EQ(info.resourceType, RTYPE_TEXTURE);
        Image image;
        // readInfo has already passed, so decode is checked on a file whose header is known to be
        // good.
        ASSERT_EQ(decode(d, c.file.size(), image), Result::Ok);
        EXPECT_EQ(image.pixelFormat, c.memory);
        EXPECT_EQ(image.info.width, info.width);
        ASSERT_EQ(image.surfaces.size(), 1u);
        const Level& l = image.surfaces[0];
        // The corner checks below expect red top-left, green top-right, blue bottom-left and white
        // bottom-right.
        if (c.memory == FMT_A8R8G8B8) {
            // Only the PNG and TGA cases with alpha state A8R8G8B8, and they expect the alpha
            // given to quadrants, 0x80 and 0xC0. Every other case expects opaque 0xFF.
            uint32_t alpha = c.format == FMT_A8R8G8B8 ? (c.fileFormat == FILE_PNG ? 0x80u : 0xC0u) : 0xFFu;
            EXPECT_TRUE(near(decodedArgbAt(l, 0, 0), alpha << 24 | 0xFF0000u, c.tolerance)) << std::hex << decodedArgbAt(l, 0, 0);
            EXPECT_TRUE(near(decodedArgbAt(l, l.width - 1, 0), alpha << 24 | 0x00FF00u, c.tolerance));
            EXPECT_TRUE(near(decodedArgbAt(l, 0, l.height - 1), alpha << 24 | 0x0000FFu, c.tolerance));
            EXPECT_TRUE(near(decodedArgbAt(l, l.width - 1, l.height - 1), alpha << 24 | 0xFFFFFFu, c.tolerance));
        } else {
            // Gray stays one byte per pixel and gray with alpha stays two, so these cases check
            // the exact buffer size and raw bytes instead of words.
            size_t bpp = c.memory == FMT_L8 ? 1 : 2;
            EXPECT_EQ(l.bytes.size(), size_t(l.width) * l.height * bpp);
            // (width - 1) * bpp is the first byte of the top-right pixel.
            EXPECT_EQ(l.bytes[(l.width - 1) * bpp], 255);
            if (bpp == 2) {
                // Byte 1 is pixel 0's second byte, which must equal the 0x40 alpha the file was
                // built with.
                EXPECT_EQ(l.bytes[1], 0x40);
            }
        }
    }
}

TEST(StbDecoder, TruncatedAndUnknownData) {
    std::string file = png(16, 16, 4, quadrants(16, 16, 4));
    // Keeping the first half leaves the header whole but cuts the pixel data, so readInfo succeeds
    // while decode must fail.
    std::string cut = file.substr(0, file.size() / 2);
    auto* d = reinterpret_cast<const uint8_t*>(cut.data());
    ImageInfo info;
    EXPECT_TRUE(readInfo(d, cut.size(), info));  // the header is whole
    Image image;
    EXPECT_EQ(decode(d, cut.size(), image), Result::InvalidData);
    // Twelve bytes are the signature plus the header chunk's length, without its type or size, so
    // even readInfo must refuse.
    std::string headerCut = file.substr(0, 12);
    EXPECT_FALSE(readInfo(reinterpret_cast<const uint8_t*>(headerCut.data()), headerCut.size(), info));
    // A GIF signature, plain text and an empty string each fail both calls; a failed readInfo must
    // not be needed to make decode refuse.
    for (std::string junk : {std::string("GIF89a......"), std::string("plain text, not a picture"), std::string()}) {
        EXPECT_FALSE(readInfo(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), info));
        EXPECT_EQ(decode(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), image), Result::InvalidData);
    }
}

// A header promises pixels; data too short to hold them is refused before anything is decoded,
// so a few bytes can neither cost a huge buffer nor come out as a black picture.
TEST(StbDecoder, DataThatCannotHoldTheStatedPixelsIsRefused) {
    const std::string tga32 = tga(8, 6, 4, quadrants(8, 6, 4));
    const std::string rle = tga(32, 8, 4, quadrants(32, 8, 4), true);
    const std::string bmp24 = bmp(8, 6, 3, quadrants(8, 6, 3));
    const std::string jpeg = jpg(16, 16, 3, quadrants(16, 16, 3));
    // Two 24-bit palette entries, then one 8-bit index per pixel, after a 3-byte image id.
    const std::string paletted =
        tgaHeader(1, 2, 1, 8, 3, 2, 24) + "id!" + std::string("\xFF\x00\x00\x00\x00\xFF\x01\x00", 8);
    const struct {
        const char* what;
        std::string file;
        Result result;
    } cases[] = {
        {"18-byte TGA header of 16384 x 16384, no pixels", tgaHeader(2, 16384, 16384, 32), Result::InvalidData},
        {"TGA one byte short", tga32.substr(0, 18 + 8 * 6 * 4 - 1), Result::InvalidData},
        {"TGA whole", tga32.substr(0, 18 + 8 * 6 * 4), Result::Ok},
        {"run-length TGA whole", rle, Result::Ok},
        {"run-length TGA cut", rle.substr(0, rle.size() - 30), Result::InvalidData},
        {"run-length TGA header only", rle.substr(0, 18), Result::InvalidData},
        {"paletted TGA whole", paletted, Result::Ok},
        {"paletted TGA without its last index", paletted.substr(0, paletted.size() - 1), Result::InvalidData},
        {"BMP one byte short", bmp24.substr(0, bmp24.size() - 1), Result::InvalidData},
        {"BMP header only", bmp24.substr(0, 54), Result::InvalidData},
        {"JPEG whole", jpeg, Result::Ok},
        {"JPEG stating 8000 x 8000", withJpegSize(jpeg, 8000, 8000), Result::InvalidData},
        {"JPEG without its end", jpeg.substr(0, jpeg.size() - 2), Result::InvalidData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        EXPECT_EQ(decode(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), image), c.result);
        // A failed decode must leave no surface behind, and a successful one must leave at least
        // one.
        EXPECT_EQ(image.surfaces.empty(), c.result != Result::Ok);
    }
    Image image;
    ASSERT_EQ(decode(reinterpret_cast<const uint8_t*>(paletted.data()), paletted.size(), image), Result::Ok);
    EXPECT_EQ(decodedArgbAt(image.surfaces[0], 0, 0), 0xFFFF0000u);  // index 1: the second entry, B G R
}

// A PNG chunk stating more bytes than the file holds would make stb_image size a buffer by that
// claim before reading; such a file is refused by the check alone. PNG chunks: length, type, data,
// CRC; the header chunk's data starts at 16, the image data chunk follows it at 33.
TEST(StbDecoder, PngChunksMustLieWithinTheData) {
    const std::string file = png(16, 16, 4, quadrants(16, 16, 4));
    // Signature 8, header chunk 12 + 13 data bytes, so the image data chunk's length lies at 33 to
    // 36 and its type at 37.
    ASSERT_EQ(file.substr(37, 4), "IDAT");
    // Returns a copy with a big-endian 32-bit length written at offset at.
    auto withLength = [&](size_t at, uint32_t length) {
        std::string s = file;
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(length >> (24 - 8 * i));
        return s;
    };
    // Takes only the low two bytes of the image data length, which is enough as long as this small
    // file's chunk is under 65536 bytes.
    const uint32_t idat = static_cast<uint32_t>(static_cast<uint8_t>(file[35]) << 8 | static_cast<uint8_t>(file[36]));
    const struct {
        const char* what;
        std::string file;
        bool holds;
    } cases[] = {
        {"whole", file, true},
        {"image data claiming 218 MB", withLength(33, 0x0D0073F1u), false},
        {"image data claiming 4 GiB", withLength(33, 0xFFFFFFFFu), false},
        {"image data one byte longer than the file has", withLength(33, idat + 1 + 12), false},
        {"no end chunk", file.substr(0, file.size() - 12), false},
        {"stating 8192 x 8192 from its few packed bytes", withPngSize(file, 8192, 8192), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* d = reinterpret_cast<const uint8_t*>(c.file.data());
        ImageInfo info;
        // readInfo reads only the header, so it accepts each case; pngHoldsPixels makes the call,
        // and decode must agree with it.
        ASSERT_TRUE(readInfo(d, c.file.size(), info));
        EXPECT_EQ(pngHoldsPixels(d, c.file.size(), info.width, info.height), c.holds);
        Image image;
        EXPECT_EQ(decode(d, c.file.size(), image), c.holds ? Result::Ok : Result::InvalidData);
    }
}

// A file of a few bytes never costs a buffer of the size its header claims.
TEST(StbDecoder, LyingHeadersCostNoLargeBuffer) {
    // Without the allocation hook the largest allocation cannot be measured, so the test is
    // skipped rather than passed.
    if (!testsupport::LargestAllocation::available()) GTEST_SKIP() << "needs the sanitizers' malloc hook";
    const std::string picture = png(16, 16, 4, quadrants(16, 16, 4));
    std::string chunkClaim = picture;
    // Overwrites the big-endian length of the image data chunk at offset 33, as described in the
    // case name.
    chunkClaim.replace(33, 4, "\x0D\x00\x73\xF1");  // image data of 218 MB
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"18-byte TGA header of 16384 x 16384", tgaHeader(2, 16384, 16384, 32)},
        {"JPEG stating 8000 x 8000", withJpegSize(jpg(16, 16, 3, quadrants(16, 16, 3)), 8000, 8000)},
        {"PNG image data claiming 218 MB", chunkClaim},
        {"PNG stating 8192 x 8192", withPngSize(picture, 8192, 8192)},
    };
    // 1 MiB, far below what any of these headers claims: 8192 * 8192 * 4 alone is 256 MiB.
    constexpr size_t kSmall = 1 << 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        // Created just before decode, so bytes() measures only that one call.
        testsupport::LargestAllocation largest;
        EXPECT_EQ(decode(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), image), Result::InvalidData);
        EXPECT_LT(largest.bytes(), kSmall);
    }
}

// No picture larger than kMaxPixels is read, whatever its sides.
TEST(StbDecoder, PixelCountIsBounded) {
    const std::string file = png(4, 4, 4, quadrants(4, 4, 4));
    const struct {
        uint32_t w, h;
        bool accepted;
    } cases[] = {{8192, 8192, true}, {16384, 4096, true}, {16384, 4097, false}, {16384, 16384, false}, {16385, 1, false}};
    // kMaxPixels is 67,108,864.
    static_assert(kMaxPixels == 8192u * 8192u);
    for (const auto& c : cases) {
        // 16384 * 4096 is exactly the bound and is accepted, while 16384 * 4097 = 67,125,248 is
        // not. 16385 x 1 is refused with only 16385 pixels, so a side above 16384 fails by itself.
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const std::string big = withPngSize(file, c.w, c.h);
        ImageInfo info;
        EXPECT_EQ(readInfo(reinterpret_cast<const uint8_t*>(big.data()), big.size(), info), c.accepted);
    }
}
