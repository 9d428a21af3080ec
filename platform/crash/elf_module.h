#pragma once
// A module file (the program or a shared library) read for the crash helper: where a file offset
// of its code lies in its own address space, which function holds an address (its symbol table)
// and its sections, such as the line table of its debug information. Only 64-bit little-endian
// files are read; a file that is not one, or whose tables run past its end, tells nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_mapping.h"

namespace platform::crash {

struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// The string at `offset` of a table of strings, each ended by a zero byte; empty when it does not
// end inside the table.
std::string_view stringAt(const Bytes& table, uint64_t offset);

struct FunctionSymbol {
    std::string name;  // as stored (mangled)
    uint64_t start = 0;
};

class ElfModule {
public:
    ElfModule() = default;
    ~ElfModule();
    ElfModule(const ElfModule&) = delete;
    ElfModule& operator=(const ElfModule&) = delete;

    // Maps the file and checks its headers; false when it cannot be read as a module.
    [[nodiscard]] bool open(const std::string& path);

    // The module's own address of the byte at `fileOffset` of a loaded segment.
    std::optional<uint64_t> addressOfFileOffset(uint64_t fileOffset) const;
    // For each address, the function of the full symbol table (else of the exported one) whose
    // range holds it; nothing where none does.
    std::vector<std::optional<FunctionSymbol>> functionsAt(const std::vector<uint64_t>& addresses) const;
    // The contents of a section by name; empty when it is missing, empty or compressed.
    Bytes section(std::string_view name) const;

private:
    struct Section {
        uint32_t nameOffset = 0;
        uint32_t type = 0;
        uint64_t flags = 0;
        uint64_t offset = 0;
        uint64_t size = 0;
        uint32_t link = 0;
        uint64_t entrySize = 0;
    };
    struct Segment {
        uint64_t offset = 0;
        uint64_t address = 0;
        uint64_t fileSize = 0;
    };

    bool readHeaders();
    Bytes contents(const Section& s) const;
    // Fills `found` from one symbol table section; leaves places already found alone.
    void findFunctions(const Section& table, const std::vector<uint64_t>& addresses,
                       std::vector<std::optional<FunctionSymbol>>& found) const;

    FileMapping m_file;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    std::vector<Section> m_sections;
    std::vector<Segment> m_segments;
    Bytes m_sectionNames;
};

}  // namespace platform::crash
