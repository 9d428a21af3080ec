/*
 * Finds the source line of each queried address by running the DWARF line program of every unit in
 * the line section. sourceLinesAt cuts the section into units. readUnit reads each header through
 * readHeader, readEntries and readForm into a Unit, and runProgram then runs the opcodes. Each row
 * goes to one Matcher, shared by all units, which writes into the caller's result vector. Every
 * read goes through a Cursor whose failure is sticky, and each unit and each extended opcode has a
 * bounded cursor of its own, so damage stops only that part.
 */
#include "platform/crash/line_table.h"

#include <cstring>
#include <string_view>

namespace platform::crash {

namespace {

// Standard opcodes of the line program.
enum : uint8_t {
    kCopy = 1,
    kAdvancePc = 2,
    kAdvanceLine = 3,
    kSetFile = 4,
    kConstAddPc = 8,
    kFixedAdvancePc = 9,
};
// Extended opcodes.
enum : uint8_t { kEndSequence = 1, kSetAddress = 2, kDefineFile = 3 };
// Content types of the version 5 directory and file entries.
enum : uint64_t { kContentPath = 1, kContentDirectoryIndex = 2 };
// Attribute forms those entries are stored in.
enum : uint64_t {
    kFormBlock2 = 0x03,
    kFormBlock4 = 0x04,
    kFormData2 = 0x05,
    kFormData4 = 0x06,
    kFormData8 = 0x07,
    kFormString = 0x08,
    kFormBlock = 0x09,
    kFormBlock1 = 0x0a,
    kFormData1 = 0x0b,
    kFormSdata = 0x0d,
    kFormStrp = 0x0e,
    kFormUdata = 0x0f,
    kFormData16 = 0x1e,
    kFormLineStrp = 0x1f,
};
constexpr uint32_t kLength64 = 0xffffffffu;     // a 64-bit unit length follows
constexpr uint32_t kReservedLengths = 0xfffffff0u;
constexpr int kMaxLebBytes = 10;

// Reads little-endian fields from a range; a read past its end yields 0 and marks it failed.
class Cursor {
public:
    Cursor() = default;
    Cursor(const uint8_t* data, size_t size) : m_at(data), m_end(data + size) {}

    bool ok() const { return m_ok; }
    size_t remaining() const { return static_cast<size_t>(m_end - m_at); }
    bool atEnd() const { return m_at == m_end; }

    // Assembles up to 8 bytes, lowest first; on a short read nothing is consumed, and the result
    // is 0 with the cursor failed.
    uint64_t unsignedOf(size_t bytes) {
        const uint8_t* start = m_at;
        if (!take(bytes)) return 0;
        uint64_t v = 0;
        for (size_t i = 0; i < bytes && i < 8; ++i) v |= uint64_t(start[i]) << (8 * i);
        return v;
    }
    uint8_t u8() { return static_cast<uint8_t>(unsignedOf(1)); }
    // Example: bytes E5 8E 26 give 0x65 + (0x0E << 7) + (0x26 << 14) = 624485. A value that still
    // goes on after ten bytes, or is cut off by the end, fails the cursor.
    uint64_t uleb() {
        uint64_t v = 0;
        for (int i = 0; i < kMaxLebBytes && take(1); ++i) {
            const uint8_t b = m_at[-1];
            v |= uint64_t(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) return v;
        }
        m_ok = false;
        return 0;
    }
    // Bit 6 of the last byte is the sign, so the single byte 0x7F gives -1 once the bits above the
    // seven read are set; after a tenth byte no bits are left to extend.
    int64_t sleb() {
        uint64_t v = 0;
        for (int i = 0; i < kMaxLebBytes && take(1); ++i) {
            const uint8_t b = m_at[-1];
            v |= uint64_t(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) {
                if ((b & 0x40) && 7 * (i + 1) < 64) v |= ~uint64_t(0) << (7 * (i + 1));
                return static_cast<int64_t>(v);
            }
        }
        m_ok = false;
        return 0;
    }
    // The string must end with a zero byte inside the range; the cursor then moves past that zero,
    // and without one it fails.
    std::string_view cstring() {
        const auto* start = reinterpret_cast<const char*>(m_at);
        const size_t length = ::strnlen(start, remaining());
        if (length == remaining()) {
            m_ok = false;
            return {};
        }
        m_at += length + 1;
        return {start, length};
    }
    void skip(uint64_t bytes) { take(bytes); }
    // The next `bytes` bytes as a cursor of their own; this one moves past them.
    Cursor split(uint64_t bytes) {
        if (!take(bytes)) return Cursor();
        return Cursor(m_at - bytes, static_cast<size_t>(bytes));
    }

private:
    // Failure is sticky: once m_ok is false every later read fails, so callers may read a run of
    // fields and test ok() once.
    bool take(uint64_t bytes) {
        if (!m_ok || bytes > remaining()) {
            m_ok = false;
            return false;
        }
        m_at += bytes;
        return true;
    }

    const uint8_t* m_at = nullptr;
    const uint8_t* m_end = nullptr;
    bool m_ok = true;
};

struct FileEntry {
    std::string_view name;
    uint64_t directory = 0;
};

struct Unit {
    int version = 0;
    bool offsets64 = false;
    uint8_t addressSize = 8;
    uint8_t minInstructionLength = 1;
    int8_t lineBase = 0;
    uint8_t lineRange = 1;
    uint8_t opcodeBase = 1;
    std::vector<uint8_t> argumentCounts;  // of the standard opcodes 1 .. opcodeBase - 1
    std::vector<std::string_view> directories;
    std::vector<FileEntry> files;

    // Example in version 5 with directories {"/src", "lib"}: {"a.c", 1} gives "/src/lib/a.c" and
    // {"b.c", 0} gives "/src/b.c". An absolute name comes back unchanged, and an out-of-range
    // directory leaves the bare name.
    std::string fileName(uint64_t index) const {
        if (index >= files.size()) return {};
        const FileEntry& file = files[index];
        if (file.name.empty() || file.name[0] == '/') return std::string(file.name);
        std::string folder = file.directory < directories.size() ? std::string(directories[file.directory]) : "";
        // Folders other than the first are relative to it (the compilation folder) in version 5.
        if (version >= 5 && !folder.empty() && folder[0] != '/' && !directories.empty() && file.directory != 0)
            folder = std::string(directories[0]) + "/" + folder;
        return folder.empty() ? std::string(file.name) : folder + "/" + std::string(file.name);
    }
};

// One attribute of a version 5 entry: its text (a path) or its number (a directory index).
bool readForm(Cursor& in, uint64_t form, const Unit& unit, const LineSections& sections, std::string_view& text,
              uint64_t& number) {
    // 64-bit units store section offsets, such as those of the string forms, in 8 bytes, others in
    // 4.
    const size_t offsetSize = unit.offsets64 ? 8 : 4;
    switch (form) {
        case kFormString: text = in.cstring(); break;
        case kFormLineStrp: text = stringAt(sections.lineStrings, in.unsignedOf(offsetSize)); break;
        case kFormStrp: text = stringAt(sections.strings, in.unsignedOf(offsetSize)); break;
        case kFormUdata: number = in.uleb(); break;
        case kFormSdata: number = static_cast<uint64_t>(in.sleb()); break;
        case kFormData1: number = in.unsignedOf(1); break;
        case kFormData2: number = in.unsignedOf(2); break;
        case kFormData4: number = in.unsignedOf(4); break;
        case kFormData8: number = in.unsignedOf(8); break;
        // Forms that hold no path or index, such as the 16-byte checksum and the blocks, are
        // skipped by their size.
        case kFormData16: in.skip(16); break;
        case kFormBlock: in.skip(in.uleb()); break;
        case kFormBlock1: in.skip(in.unsignedOf(1)); break;
        case kFormBlock2: in.skip(in.unsignedOf(2)); break;
        case kFormBlock4: in.skip(in.unsignedOf(4)); break;
        default: return false;  // a form these tables do not use here
    }
    return in.ok();
}

// A version 5 table of entries: its format, then its entries; each gives a path and a directory.
bool readEntries(Cursor& in, const Unit& unit, const LineSections& sections, std::vector<FileEntry>& out) {
    const uint8_t formatCount = in.u8();
    // The format is a list of at most 255 (content type, form) pairs; each entry then holds one
    // value per pair, in that order.
    std::vector<std::pair<uint64_t, uint64_t>> format(formatCount);
    for (auto& [content, form] : format) {
        content = in.uleb();
        form = in.uleb();
    }
    const uint64_t count = in.uleb();
    // Every entry takes at least a byte, unless the format is empty (then it says nothing).
    if (!in.ok() || (formatCount != 0 && count > in.remaining())) return false;
    for (uint64_t i = 0; i < count && formatCount != 0; ++i) {
        FileEntry entry;
        for (const auto& [content, form] : format) {
            std::string_view text;
            uint64_t number = 0;
            if (!readForm(in, form, unit, sections, text, number)) return false;
            if (content == kContentPath) entry.name = text;
            if (content == kContentDirectoryIndex) entry.directory = number;
        }
        out.push_back(entry);
    }
    return true;
}

bool readHeader(Cursor& header, Unit& unit, const LineSections& sections) {
    unit.minInstructionLength = header.u8();
    if (unit.version >= 4) header.u8();  // operations per instruction: one on the machines we run on
    header.u8();                         // the first is_stmt
    unit.lineBase = static_cast<int8_t>(header.u8());
    unit.lineRange = header.u8();
    unit.opcodeBase = header.u8();
    // lineRange divides every special opcode and opcodeBase - 1 sizes argumentCounts, so zero in
    // either is rejected before use.
    if (!header.ok() || unit.lineRange == 0 || unit.opcodeBase == 0) return false;
    unit.argumentCounts.resize(unit.opcodeBase - 1u);
    for (uint8_t& count : unit.argumentCounts) count = header.u8();
    if (unit.version >= 5) {
        std::vector<FileEntry> directories;
        if (!readEntries(header, unit, sections, directories)) return false;
        for (const FileEntry& d : directories) unit.directories.push_back(d.name);
        return readEntries(header, unit, sections, unit.files);
    }
    // Before version 5 the compilation folder is not in this table, and files count from 1.
    unit.directories.push_back({});
    for (std::string_view folder = header.cstring(); header.ok() && !folder.empty(); folder = header.cstring())
        unit.directories.push_back(folder);
    unit.files.push_back({});
    for (std::string_view name = header.cstring(); header.ok() && !name.empty(); name = header.cstring()) {
        FileEntry entry{name, header.uleb()};
        header.uleb();  // time
        header.uleb();  // size
        unit.files.push_back(entry);
    }
    return header.ok();
}

// Where the addresses are found while the rows go by.
class Matcher {
public:
    // Both vectors are held by reference and must outlive the matcher; found must have one slot
    // per address.
    Matcher(const std::vector<uint64_t>& addresses, std::vector<std::optional<SourceLine>>& found)
        : m_addresses(addresses), m_found(found), m_rowStart(addresses.size()) {}

    void startSequence() { m_previous.valid = false; }

    // A row: from `address` on, the code is of `line` of `file`, until the next row.
    void row(const Unit& unit, uint64_t address, uint64_t file, uint32_t line, bool endsSequence) {
        // A row covers from its own address up to the next row's, so an address is placed only
        // when the following row arrives; a row that does not move forward covers nothing.
        if (m_previous.valid && address > m_previous.address) {
            for (size_t i = 0; i < m_addresses.size(); ++i) {
                const uint64_t a = m_addresses[i];
                if (a < m_previous.address || a >= address) continue;
                // Of two rows that hold it (a discarded copy of a function may overlap real code),
                // the one that starts nearer to it.
                if (m_rowStart[i] && *m_rowStart[i] >= m_previous.address) continue;
                m_rowStart[i] = m_previous.address;
                if (m_previous.line == 0) m_found[i].reset();
                else m_found[i] = SourceLine{unit.fileName(m_previous.file), m_previous.line, m_previous.lineStart};
            }
        }
        // The end-of-sequence row only closes the last range and starts none, so nothing at or
        // past its address matches this sequence.
        if (endsSequence) {
            m_previous.valid = false;
            return;
        }
        const bool sameLine = m_previous.valid && m_previous.file == file && m_previous.line == line &&
                              address >= m_previous.address;
        m_previous = {true, address, file, line, sameLine ? m_previous.lineStart : address};
    }

private:
    struct Row {
        bool valid = false;
        uint64_t address = 0;
        uint64_t file = 0;
        uint32_t line = 0;
        uint64_t lineStart = 0;
    };

    const std::vector<uint64_t>& m_addresses;
    std::vector<std::optional<SourceLine>>& m_found;
    std::vector<std::optional<uint64_t>> m_rowStart;  // of the row each address was found in
    Row m_previous;
};

void runProgram(Cursor& program, Unit& unit, Matcher& matcher) {
    uint64_t address = 0;
    uint64_t file = 1;
    int64_t line = 1;
    auto reset = [&] {
        address = 0;
        file = 1;
        line = 1;
        matcher.startSequence();
    };
    auto emit = [&](bool ends) {
        // A line outside 1..INT32_MAX, such as one driven negative by the advance opcodes, is
        // passed as 0, which the matcher reads as no line.
        matcher.row(unit, address, file, line > 0 && line <= INT32_MAX ? static_cast<uint32_t>(line) : 0, ends);
    };
    reset();
    while (program.ok() && !program.atEnd()) {
        const uint8_t opcode = program.u8();
        // Example: with opcodeBase 13, lineBase -5 and lineRange 14, opcode 75 gives adjusted 62.
        // The address grows by 62 / 14 = 4 instruction lengths and the line by -5 + 62 % 14 = +1,
        // then a row is emitted.
        if (opcode >= unit.opcodeBase) {
            const uint8_t adjusted = opcode - unit.opcodeBase;
            address += uint64_t(adjusted / unit.lineRange) * unit.minInstructionLength;
            line += unit.lineBase + adjusted % unit.lineRange;
            emit(false);
            continue;
        }
        switch (opcode) {
            case 0: {
                // Each extended opcode carries its length and is read from a cursor of exactly
                // that size, so an unknown one is passed over whole and a damaged one cannot read
                // beyond it.
                Cursor extended = program.split(program.uleb());
                const uint8_t sub = extended.u8();
                if (sub == kEndSequence) {
                    emit(true);
                    reset();
                } else if (sub == kSetAddress) {
                    // Version 5 headers give the address size; earlier ones infer it from the
                    // operand's length. A size other than 4 or 8 leaves the address unchanged.
                    const size_t size = unit.version >= 5 ? unit.addressSize : extended.remaining();
                    if (size == 4 || size == 8) address = extended.unsignedOf(size);
                } else if (sub == kDefineFile) {
                    FileEntry entry{extended.cstring(), extended.uleb()};
                    if (extended.ok()) unit.files.push_back(entry);
                }
                break;  // other extended opcodes are skipped whole
            }
            case kCopy: emit(false); break;
            case kAdvancePc: address += program.uleb() * unit.minInstructionLength; break;
            case kAdvanceLine: line += program.sleb(); break;
            case kSetFile: file = program.uleb(); break;
            case kConstAddPc:
                // Example: with opcodeBase 13 and lineRange 14 this adds (255 - 13) / 14 = 17
                // instruction lengths, the step of special opcode 255, without emitting a row.
                address += uint64_t((255 - unit.opcodeBase) / unit.lineRange) * unit.minInstructionLength;
                break;
            case kFixedAdvancePc: address += program.unsignedOf(2); break;
            default:
                // Other standard opcodes (columns, flags) only take their arguments.
                for (uint8_t i = 0; i < unit.argumentCounts[opcode - 1u]; ++i) program.uleb();
                break;
        }
    }
}

void readUnit(Cursor& unitBytes, bool offsets64, const LineSections& sections, Matcher& matcher) {
    Unit unit;
    unit.offsets64 = offsets64;
    unit.version = static_cast<int>(unitBytes.unsignedOf(2));
    // Another version ends only this unit; the caller has already moved past it and goes on with
    // the next.
    if (unit.version < 2 || unit.version > 5) return;
    if (unit.version >= 5) {
        unit.addressSize = unitBytes.u8();
        unitBytes.u8();  // segment selector size
    }
    // The header length bounds the header cursor, so after the split unitBytes stands at the first
    // opcode even when readHeader leaves header bytes unread.
    Cursor header = unitBytes.split(unitBytes.unsignedOf(offsets64 ? 8 : 4));
    if (!unitBytes.ok() || !readHeader(header, unit, sections)) return;
    runProgram(unitBytes, unit, matcher);
}

}  // namespace

std::vector<std::optional<SourceLine>> sourceLinesAt(const LineSections& sections,
                                                     const std::vector<uint64_t>& addresses) {
    std::vector<std::optional<SourceLine>> found(addresses.size());
    Matcher matcher(addresses, found);
    Cursor section(sections.lines.data, sections.lines.size);
    while (section.ok() && section.remaining() >= 4) {
        // A 32-bit length of 0xffffffff means 64-bit DWARF, with the real length in the next 8
        // bytes; the values from 0xfffffff0 up are reserved and end the reading.
        const uint32_t length32 = static_cast<uint32_t>(section.unsignedOf(4));
        const bool offsets64 = length32 == kLength64;
        if (!offsets64 && length32 >= kReservedLengths) break;
        const uint64_t length = offsets64 ? section.unsignedOf(8) : length32;
        // A length past the section's end fails the section cursor and stops the loop; a failure
        // inside a unit leaves only that unit's cursor failed.
        Cursor unitBytes = section.split(length);
        if (!section.ok()) break;
        readUnit(unitBytes, offsets64, sections, matcher);
    }
    return found;
}

}  // namespace platform::crash
