// The line table reader on line programs assembled here byte by byte, whole and damaged.
#include "platform/crash/line_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::crash::Bytes;
using platform::crash::LineSections;
using platform::crash::sourceLinesAt;

// Opcodes and encodings of the line program, as the table format defines them.
constexpr uint8_t kCopy = 1, kAdvancePc = 2, kAdvanceLine = 3, kSetFile = 4;
constexpr uint8_t kEndSequence = 1, kSetAddress = 2;
constexpr uint8_t kContentPath = 1, kContentDirectoryIndex = 2, kFormString = 0x08, kFormUdata = 0x0f;
constexpr int kLineBase = -5, kLineRange = 14, kOpcodeBase = 13;
constexpr uint8_t kArgumentCounts[kOpcodeBase - 1] = {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1};

class Writer {
public:
    std::vector<uint8_t> bytes;
    void u8(uint64_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void u16(uint64_t v) { fixed(v, 2); }
    void u32(uint64_t v) { fixed(v, 4); }
    void u64(uint64_t v) { fixed(v, 8); }
    void fixed(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) u8(v >> (8 * i));
    }
    void uleb(uint64_t v) {
        do {
            uint8_t b = v & 0x7f;
            v >>= 7;
            u8(v ? b | 0x80 : b);
        } while (v);
    }
    void sleb(int64_t v) {
        for (bool more = true; more;) {
            uint8_t b = v & 0x7f;
            v >>= 7;
            more = !((v == 0 && !(b & 0x40)) || (v == -1 && (b & 0x40)));
            u8(more ? b | 0x80 : b);
        }
    }
    void str(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        u8(0);
    }
    // Patches a 32-bit length at `at` to count the bytes after it.
    void patchLength(size_t at) {
        const uint64_t length = bytes.size() - at - 4;
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(length >> (8 * i));
    }
    void setAddress(uint64_t a) {
        u8(0);
        uleb(9);
        u8(kSetAddress);
        u64(a);
    }
    void endSequence() {
        u8(0);
        uleb(1);
        u8(kEndSequence);
    }
    // The special opcode that moves the address and the line and adds a row.
    void special(int addressStep, int lineStep) {
        u8((lineStep - kLineBase) + kLineRange * addressStep + kOpcodeBase);
    }
    void commonHeader() {
        u8(1);  // minimum instruction length
        u8(1);  // operations per instruction
        u8(1);  // default is_stmt
        u8(static_cast<uint8_t>(kLineBase));
        u8(kLineRange);
        u8(kOpcodeBase);
        for (uint8_t count : kArgumentCounts) u8(count);
    }
};

// A version 5 unit: folders "/src" and "lib" (relative to the first), files "main.cpp" in the
// first and "util.h" in the second. Rows:
//   0x1000 main.cpp 10, 0x1004 main.cpp 10 again, 0x1008 main.cpp 11, 0x1010 util.h 3,
//   0x1018 line 0 (made-up code), end at 0x1020.
// Then a sequence from 0 to 0x1001 all of main.cpp 99, as a discarded copy of a function leaves.
void writeVersion5(Writer& w) {
    const size_t start = w.bytes.size();
    w.u32(0);
    w.u16(5);
    w.u8(8);  // address size
    w.u8(0);  // segment selector size
    const size_t header = w.bytes.size();
    w.u32(0);
    w.commonHeader();
    w.u8(1);
    w.uleb(kContentPath);
    w.uleb(kFormString);
    w.uleb(2);
    w.str("/src");
    w.str("lib");
    w.u8(2);
    w.uleb(kContentPath);
    w.uleb(kFormString);
    w.uleb(kContentDirectoryIndex);
    w.uleb(kFormUdata);
    w.uleb(2);
    w.str("main.cpp");
    w.uleb(0);
    w.str("util.h");
    w.uleb(1);
    w.patchLength(header);

    w.setAddress(0x1000);
    w.u8(kSetFile);
    w.uleb(0);
    w.u8(kAdvanceLine);
    w.sleb(9);
    w.u8(kCopy);
    w.u8(kAdvancePc);
    w.uleb(4);
    w.u8(kCopy);
    w.special(4, 1);
    w.u8(kSetFile);
    w.uleb(1);
    w.u8(kAdvanceLine);
    w.sleb(-8);
    w.u8(kAdvancePc);
    w.uleb(8);
    w.u8(kCopy);
    w.u8(kAdvanceLine);
    w.sleb(-3);
    w.u8(kAdvancePc);
    w.uleb(8);
    w.u8(kCopy);
    w.u8(kAdvancePc);
    w.uleb(8);
    w.endSequence();

    w.setAddress(0);
    w.u8(kSetFile);
    w.uleb(0);
    w.u8(kAdvanceLine);
    w.sleb(98);
    w.u8(kCopy);
    w.u8(kAdvancePc);
    w.uleb(0x1001);
    w.endSequence();
    w.patchLength(start);
}

// A version 4 unit: folder "inc", files "a.c" (no folder) and "inc/b.h". Rows: 0x2000 a.c 1,
// 0x2002 a.c 2, 0x2004 b.h 7, end at 0x2008.
void writeVersion4(Writer& w) {
    const size_t start = w.bytes.size();
    w.u32(0);
    w.u16(4);
    const size_t header = w.bytes.size();
    w.u32(0);
    w.commonHeader();
    w.str("inc");
    w.u8(0);
    for (auto [name, folder] : {std::pair<const char*, int>{"a.c", 0}, {"b.h", 1}}) {
        w.str(name);
        w.uleb(folder);
        w.uleb(0);
        w.uleb(0);
    }
    w.u8(0);
    w.patchLength(header);
    w.setAddress(0x2000);
    w.u8(kCopy);
    w.special(2, 1);
    w.u8(kSetFile);
    w.uleb(2);
    w.u8(kAdvancePc);
    w.uleb(2);
    w.u8(kAdvanceLine);
    w.sleb(5);
    w.u8(kCopy);
    w.u8(kAdvancePc);
    w.uleb(4);
    w.endSequence();
    w.patchLength(start);
}

std::vector<uint8_t> bothUnits() {
    Writer w;
    writeVersion5(w);
    writeVersion4(w);
    return w.bytes;
}

LineSections sectionsOf(const std::vector<uint8_t>& lines) { return {Bytes{lines.data(), lines.size()}, {}, {}}; }

TEST(LineTable, RowsOfBothVersions) {
    const std::vector<uint8_t> lines = bothUnits();
    struct Case {
        uint64_t address;
        const char* file;  // null: no line
        uint32_t line;
        uint64_t lineStart;
    } cases[] = {
        {0x1000, "/src/main.cpp", 10, 0x1000},  // the discarded copy holds it too, from further away
        {0x1006, "/src/main.cpp", 10, 0x1000},  // the second row of the same line continues it
        {0x100b, "/src/main.cpp", 11, 0x1008},
        {0x1013, "/src/lib/util.h", 3, 0x1010},
        {0x1019, nullptr, 0, 0},                // made-up code has no line
        {0x1020, nullptr, 0, 0},                // past the end of the sequence
        {0x0fff, "/src/main.cpp", 99, 0},       // only the discarded copy holds it
        {0x2001, "a.c", 1, 0x2000},
        {0x2003, "a.c", 2, 0x2002},
        {0x2007, "inc/b.h", 7, 0x2004},
        {0x2008, nullptr, 0, 0},
    };
    std::vector<uint64_t> addresses;
    for (const Case& c : cases) addresses.push_back(c.address);
    const auto found = sourceLinesAt(sectionsOf(lines), addresses);
    ASSERT_EQ(found.size(), addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << std::hex << c.address);
        if (!c.file) {
            EXPECT_FALSE(found[i].has_value());
            continue;
        }
        ASSERT_TRUE(found[i].has_value());
        EXPECT_EQ(found[i]->file, c.file);
        EXPECT_EQ(found[i]->line, c.line);
        EXPECT_EQ(found[i]->lineStart, c.lineStart);
    }
}

// Cut short anywhere or with any byte changed, the table is read only inside its section.
TEST(LineTable, DamagedTablesAreReadInsideTheirBounds) {
    const std::vector<uint8_t> whole = bothUnits();
    const std::vector<uint64_t> addresses = {0x1006, 0x2003, 0x0fff};
    for (size_t size = 0; size < whole.size(); ++size) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(sourceLinesAt(sectionsOf(cut), addresses).size(), addresses.size());
    }
    for (size_t at = 0; at < whole.size(); ++at) {
        for (uint8_t value : {uint8_t(0x00), uint8_t(0x80), uint8_t(0xff)}) {
            std::vector<uint8_t> damaged = whole;
            damaged[at] = value;
            EXPECT_EQ(sourceLinesAt(sectionsOf(damaged), addresses).size(), addresses.size());
        }
    }
}

}  // namespace
