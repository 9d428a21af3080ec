/*
 * Finds helper programs in the usual bin folders, and turns an Xvfb XWD screen dump into an
 * XScreen: header words are read big-endian, the pixel format is checked, then each row is copied
 * from after the header and colour map into packed rows.
 */
#include "tests/support/x_screen.h"

#include <algorithm>
#include <filesystem>

namespace testsupport {

std::string installedProgram(const std::string& name) {
    // Folders are tried in order; the first existing path wins.
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const std::filesystem::path p = std::filesystem::path(dir) / name;
        if (std::filesystem::exists(p)) return p.string();
    }
    return "";
}

bool readXScreen(const std::string& xwd, XScreen& out) {
    // The header's fields are 32-bit big-endian words.
    const auto field = [&](size_t i) -> uint32_t {
        // A word past the end of the bytes reads as 0, which the width and size checks below
        // reject.
        if (xwd.size() < 4 * (i + 1)) return 0;
        const auto* p = reinterpret_cast<const uint8_t*>(xwd.data()) + 4 * i;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    constexpr size_t kHeaderSize = 0, kWidth = 4, kHeight = 5, kByteOrder = 7, kBitsPerPixel = 11, kBytesPerLine = 12,
                     kColours = 19;
    constexpr size_t kColourBytes = 12;
    constexpr uint32_t kLeastSignificantFirst = 0;
    // Capping each side keeps width * 4 and stride * height within their integer types.
    constexpr uint32_t kMaxSide = 16384;
    const uint32_t width = field(kWidth), height = field(kHeight), stride = field(kBytesPerLine);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || field(kBitsPerPixel) != 32 ||
        field(kByteOrder) != kLeastSignificantFirst)
        return false;
    // Pixels start after the header and one 12-byte entry per colour-map colour.
    const size_t start = size_t(field(kHeaderSize)) + size_t(field(kColours)) * kColourBytes;
    // Rows may be padded: width 1023 with stride 4096 leaves 4 unused bytes per row.
    if (stride < width * 4 || xwd.size() < start + size_t(stride) * height) return false;
    out.width = width;
    out.height = height;
    out.pixels.resize(size_t(width) * height * 4);
    // Row padding is dropped, so out.pixels holds width * 4 bytes per row.
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(xwd.data() + start + size_t(y) * stride, size_t(width) * 4,
                    reinterpret_cast<char*>(out.pixels.data()) + size_t(y) * width * 4);
    return true;
}

}  // namespace testsupport
