#pragma once
// The source lines of code addresses, read from a module's line table (the ".debug_line" section
// of its debug information, DWARF versions 2 to 5). Each row of the table gives the address where
// the code of a source line starts; the row that holds an address names its file and line, and
// the row where that line's code began tells how far into the line the address lies.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/crash/elf_module.h"

namespace platform::crash {

struct LineSections {
    Bytes lines;        // ".debug_line"
    Bytes lineStrings;  // ".debug_line_str"
    Bytes strings;      // ".debug_str"
};

struct SourceLine {
    std::string file;  // with its folder, as the table names it
    uint32_t line = 0;
    uint64_t lineStart = 0;  // where the code of this line begins (its first row, of the rows in a row)
};

// For each address, the source line whose code holds it; nothing where no row does, or where the
// row has no line (code the compiler made up). A damaged unit of the table ends the reading of
// that unit; what is outside the section is never read.
std::vector<std::optional<SourceLine>> sourceLinesAt(const LineSections& sections,
                                                     const std::vector<uint64_t>& addresses);

}  // namespace platform::crash
