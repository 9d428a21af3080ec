// The game program with a damaged music pack, run by GameRun on the demo chapter: a zip bomb as
// the intro's music is refused before anything is inflated, logged once, and the game plays on
// without the track and answers a quit.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "tests/support/game_run.h"
#include "tests/support/temp_dir.h"

namespace {

void appendU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// `size` zero bytes deflated as zlib's compress would, without holding them.
std::string deflatedZeros(uint32_t size) {
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
    const std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> out(1 << 16);
    std::string packed;
    uint32_t left = size;
    int rc = Z_OK;
    do {
        const uInt chunk = static_cast<uInt>(std::min<uint32_t>(left, static_cast<uint32_t>(zeros.size())));
        stream.next_in = const_cast<unsigned char*>(zeros.data());
        stream.avail_in = chunk;
        left -= chunk;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            rc = deflate(&stream, left ? Z_NO_FLUSH : Z_FINISH);
            packed.append(reinterpret_cast<char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (left);
    EXPECT_EQ(rc, Z_STREAM_END);
    deflateEnd(&stream);
    return packed;
}

// An SMA2 archive of one packed entry.
std::string packOfOne(const std::string& name, uint32_t size, const std::string& packed) {
    const uint32_t directory = 1 + static_cast<uint32_t>(name.size()) + 12;
    std::string out = "SMA";
    out += std::string("\x02\x00", 2);
    appendU32(out, 1);
    appendU32(out, directory);
    out.push_back(static_cast<char>(name.size()));
    out += name;
    appendU32(out, size);
    appendU32(out, static_cast<uint32_t>(packed.size()));
    appendU32(out, 13 + directory);
    return out + packed;
}

TEST(HostileArchives, AZipBombAsTheIntrosMusicIsRefusedOnceAndTheGamePlaysOn) {
    constexpr uint32_t kBomb = uint32_t{512} << 20;
    testsupport::GameRunOptions options;
    options.program = TOV_GAME_PROGRAM;
    options.input = "wait \"LevelManager::startLevel intro\" max 400\n+60 quit\n";
    // The run opens a GL context: the driver's own allocations would show as leaks.
    options.environment.push_back("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0");
    options.overlays["data/config.cfg"] = testsupport::startAtLevelSettings("intro");
    options.overlays["data/packs/music.sma"] = packOfOne("intro_theme.ogg", kBomb, deflatedZeros(kBomb));
    const testsupport::GameRunResult run = testsupport::runGame(options);
    ASSERT_TRUE(run.finished) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> errors = run.errors();
    EXPECT_FALSE(run.sanitizerReported()) << run.err;
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    EXPECT_EQ(errors[0], "VFS::FileSMA2::map: intro_theme.ogg: 536870912 bytes are more than a packed file may unpack "
                         "to (134217728)");
}

}  // namespace
