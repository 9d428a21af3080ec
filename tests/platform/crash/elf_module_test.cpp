// The module reader on a real program file (the crash tests' child), whole and damaged.
#include "platform/crash/elf_module.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/crash/line_table.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::crash::ElfModule;

// Everything the crash helper asks of a module; the answers do not matter, only that asking is
// safe.
void askEverything(const ElfModule& module) {
    // Zero and the largest address sit at the edges of the range; each query must still return one
    // answer per address, found or not.
    const std::vector<uint64_t> addresses = {0, 0x1000, 0x1234, UINT64_MAX};
    EXPECT_EQ(module.functionsAt(addresses).size(), addresses.size());
    (void)module.addressOfFileOffset(0x1000);
    // A missing section comes back with size zero, so a damaged module can hand the line reader
    // empty sections.
    const auto lines = platform::crash::sourceLinesAt(
        {module.section(".debug_line"), module.section(".debug_line_str"), module.section(".debug_str")}, addresses);
    EXPECT_EQ(lines.size(), addresses.size());
}

TEST(ElfModule, ReadsTheChildProgram) {
    ElfModule module;
    ASSERT_TRUE(module.open(CRASH_CHILD));
    EXPECT_GT(module.section(".debug_line").size, 0u);
    EXPECT_EQ(module.section(".no_such_section").size, 0u);
    // The program's first loaded segment starts at file offset 0.
    ASSERT_TRUE(module.addressOfFileOffset(0).has_value());
    // "main" is found at its own start and inside its code.
    Elf64_Addr mainStart = 0;
    {
        // Found by walking the table here, independently of the reader.
        const std::string bytes = testsupport::readFile(CRASH_CHILD);
        // Copied out with memcpy rather than cast, since the string's bytes carry no alignment
        // guarantee for the header type.
        Elf64_Ehdr header;
        std::memcpy(&header, bytes.data(), sizeof header);
        for (int i = 0; i < header.e_shnum; ++i) {
            Elf64_Shdr table;
            std::memcpy(&table, bytes.data() + header.e_shoff + i * sizeof table, sizeof table);
            if (table.sh_type != SHT_SYMTAB) continue;
            Elf64_Shdr names;
            // A symbol table's sh_link holds the index of the section header of its string table,
            // found at the same stride as the others.
            std::memcpy(&names, bytes.data() + header.e_shoff + table.sh_link * sizeof names, sizeof names);
            // Stops before a partial entry: with a size of 100 and 24-byte symbols, entries at 0,
            // 24, 48 and 72 are read, and 96 is not, as 96 + 24 exceeds 100.
            for (size_t at = 0; at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym)) {
                Elf64_Sym symbol;
                std::memcpy(&symbol, bytes.data() + table.sh_offset + at, sizeof symbol);
                // st_name is an offset into that string table; the last symbol named main wins.
                if (std::strcmp(bytes.data() + names.sh_offset + symbol.st_name, "main") == 0) mainStart = symbol.st_value;
            }
        }
    }
    ASSERT_NE(mainStart, 0u);
    const auto found = module.functionsAt({mainStart, mainStart + 1, 0});
    ASSERT_TRUE(found[0] && found[1]);
    EXPECT_EQ(found[0]->name, "main");
    // An address one byte in still reports the function's start, which is what lets a report show
    // a displacement from it.
    EXPECT_EQ(found[1]->start, mainStart);
    EXPECT_FALSE(found[2].has_value());
}

TEST(ElfModule, DamagedFilesAreReadInsideTheirBounds) {
    const std::string whole = testsupport::readFile(CRASH_CHILD);
    ASSERT_GT(whole.size(), sizeof(Elf64_Ehdr));
    Elf64_Ehdr header;
    std::memcpy(&header, whole.data(), sizeof header);

    struct Variant {
        const char* name;
        std::string bytes;
    };
    std::vector<Variant> variants;
    // Lengths cover empty, shorter than and exactly one header, one page, half the file, 100 bytes
    // past the section table's offset and one byte short; std::min keeps each within the file.
    for (size_t size : {size_t(0), size_t(4), sizeof(Elf64_Ehdr) - 1, sizeof(Elf64_Ehdr), size_t(4096),
                        whole.size() / 2, size_t(header.e_shoff) + 100, whole.size() - 1})
        variants.push_back({"cut short", whole.substr(0, std::min(size, whole.size()))});
    // Each variant is the whole file with one header field changed, so only that field can make
    // the reader fail.
    auto withHeader = [&](const char* name, auto change) {
        Elf64_Ehdr h = header;
        change(h);
        std::string bytes = whole;
        std::memcpy(bytes.data(), &h, sizeof h);
        variants.push_back({name, bytes});
    };
    // An offset this close to the top wraps around as soon as any table size is added to it.
    withHeader("sections past the end", [](Elf64_Ehdr& h) { h.e_shoff = UINT64_MAX - 10; });
    withHeader("section count too large", [](Elf64_Ehdr& h) { h.e_shnum = 0xffff; });
    // In ELF a zero count sends the reader to section 0 for the real one.
    withHeader("section count in section 0", [](Elf64_Ehdr& h) { h.e_shnum = 0; });
    withHeader("names section out of range", [](Elf64_Ehdr& h) { h.e_shstrndx = 0xfffe; });
    withHeader("segments past the end", [](Elf64_Ehdr& h) { h.e_phoff = UINT64_MAX - 10; });
    withHeader("segment count too large", [](Elf64_Ehdr& h) { h.e_phnum = 0xffff; });
    withHeader("32-bit class", [](Elf64_Ehdr& h) { h.e_ident[EI_CLASS] = ELFCLASS32; });
    {
        // Every section header's offset and size pointing far past the end.
        std::string bytes = whole;
        for (int i = 0; i < header.e_shnum; ++i) {
            Elf64_Shdr s;
            std::memcpy(&s, bytes.data() + header.e_shoff + i * sizeof s, sizeof s);
            // Eight bytes before the end with half the address range as size: the sum does not
            // wrap, so only a comparison against the file size catches it.
            s.sh_offset = whole.size() - 8;
            s.sh_size = UINT64_MAX / 2;
            std::memcpy(bytes.data() + header.e_shoff + i * sizeof s, &s, sizeof s);
        }
        variants.push_back({"sections past the end of the file", bytes});
    }

    // A variant may be refused by open; when it is accepted, every query must return without
    // reading outside the file.
    for (const Variant& v : variants) {
        SCOPED_TRACE(testing::Message() << v.name << ", " << v.bytes.size() << " bytes");
        testsupport::TempDir dir;
        testsupport::writeFile("module", v.bytes);
        ElfModule module;
        if (module.open((dir.path() / "module").string())) askEverything(module);
    }
}

}  // namespace
