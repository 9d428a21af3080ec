/*
 * Maps a 64-bit little-endian ELF file read-only and answers lookups from the mapped bytes. open
 * maps the whole file and calls readHeaders, which copies the loadable segments and section
 * headers into m_segments and m_sections and finds the table of section names. The other methods
 * read only those lists and the mapping, so they return nothing until open has succeeded. Each
 * read is checked against m_size, so a damaged offset yields false or an empty result.
 */
#include "platform/crash/elf_module.h"

#include <elf.h>

#include <cstring>

namespace platform::crash {

namespace {

// More sections than any module has: a count beyond it is damage.
constexpr uint64_t kMaxSections = 1u << 16;

template <class T>
bool readAt(const uint8_t* data, size_t size, uint64_t offset, T& out) {
    // Testing offset > size first keeps size - offset from wrapping below zero.
    if (offset > size || size - offset < sizeof(T)) return false;
    std::memcpy(&out, data + offset, sizeof(T));
    return true;
}

bool isFunction(const Elf64_Sym& symbol) {
    const unsigned type = ELF64_ST_TYPE(symbol.st_info);
    return (type == STT_FUNC || type == STT_GNU_IFUNC) && symbol.st_shndx != SHN_UNDEF && symbol.st_size > 0;
}

}  // namespace

// Example: in the 5-byte table "ab\0cd", offset 0 gives "ab", but at offset 3 strnlen finds no
// zero in the 2 bytes left, so the result is empty.
std::string_view stringAt(const Bytes& table, uint64_t offset) {
    if (offset >= table.size) return {};
    const char* start = reinterpret_cast<const char*>(table.data) + offset;
    const size_t length = ::strnlen(start, table.size - offset);
    return length == table.size - offset ? std::string_view() : std::string_view(start, length);
}

ElfModule::~ElfModule() {
    if (m_data) FileMapping::unmapView(const_cast<uint8_t*>(m_data), m_size);
}

bool ElfModule::open(const std::string& path) {
    if (m_data || !m_file.open(path, FileMapping::Access::Read)) return false;
    const auto size = m_file.fileSize();
    // The file must hold at least an ELF header and fit in size_t, because it is mapped as one
    // view from offset 0.
    if (!size || *size < sizeof(Elf64_Ehdr) || *size > SIZE_MAX) return false;
    m_data = static_cast<const uint8_t*>(m_file.mapView(0, static_cast<size_t>(*size)));
    m_file.close();  // the view keeps the bytes
    if (!m_data) return false;
    m_size = static_cast<size_t>(*size);
    return readHeaders();
}

bool ElfModule::readHeaders() {
    Elf64_Ehdr header;
    if (!readAt(m_data, m_size, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB)
        return false;

    if (header.e_phentsize == sizeof(Elf64_Phdr)) {
        for (uint64_t i = 0; i < header.e_phnum; ++i) {
            Elf64_Phdr program;
            if (!readAt(m_data, m_size, header.e_phoff + i * sizeof(Elf64_Phdr), program)) return false;
            if (program.p_type == PT_LOAD) m_segments.push_back({program.p_offset, program.p_vaddr, program.p_filesz});
        }
    }

    if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff == 0) return true;  // no sections
    uint64_t count = header.e_shnum;
    Elf64_Shdr first;
    if (!readAt(m_data, m_size, header.e_shoff, first)) return false;
    // A count too large for e_shnum is kept in the first header's sh_size; kMaxSections caps the
    // loop and the vector built from it.
    if (count == 0) count = first.sh_size;  // the count did not fit the header's field
    if (count > kMaxSections) return false;
    for (uint64_t i = 0; i < count; ++i) {
        Elf64_Shdr s;
        if (!readAt(m_data, m_size, header.e_shoff + i * sizeof(Elf64_Shdr), s)) return false;
        m_sections.push_back({s.sh_name, s.sh_type, s.sh_flags, s.sh_offset, s.sh_size, s.sh_link, s.sh_entsize});
    }
    uint64_t namesIndex = header.e_shstrndx;
    // An index too large for e_shstrndx is likewise kept in the first header's sh_link; an
    // out-of-range index leaves m_sectionNames empty, so every name reads as empty.
    if (namesIndex == SHN_XINDEX) namesIndex = first.sh_link;
    if (namesIndex < m_sections.size()) m_sectionNames = contents(m_sections[namesIndex]);
    return true;
}

Bytes ElfModule::contents(const Section& s) const {
    // NOBITS sections have no bytes in the file; writing the test as m_size - offset < size keeps
    // offset + size from overflowing.
    if (s.type == SHT_NOBITS || s.offset > m_size || m_size - s.offset < s.size) return {};
    return {m_data + s.offset, static_cast<size_t>(s.size)};
}

// Example: a segment at file offset 0x1000, address 0x401000 and file size 0x500 maps fileOffset
// 0x1234 to 0x401234; the first segment that holds the offset wins.
std::optional<uint64_t> ElfModule::addressOfFileOffset(uint64_t fileOffset) const {
    for (const Segment& segment : m_segments)
        if (fileOffset >= segment.offset && fileOffset - segment.offset < segment.fileSize)
            return segment.address + (fileOffset - segment.offset);
    return std::nullopt;
}

Bytes ElfModule::section(std::string_view name) const {
    for (const Section& s : m_sections)
        if (stringAt(m_sectionNames, s.nameOffset) == name && !(s.flags & SHF_COMPRESSED)) return contents(s);
    return {};
}

// found needs one slot per address; each slot takes the first named symbol in table order whose
// range holds its address.
void ElfModule::findFunctions(const Section& table, const std::vector<uint64_t>& addresses,
                              std::vector<std::optional<FunctionSymbol>>& found) const {
    if (table.entrySize != sizeof(Elf64_Sym) || table.link >= m_sections.size()) return;
    const Bytes symbols = contents(table);
    const Bytes names = contents(m_sections[table.link]);
    for (size_t at = 0; at + sizeof(Elf64_Sym) <= symbols.size; at += sizeof(Elf64_Sym)) {
        Elf64_Sym symbol;
        std::memcpy(&symbol, symbols.data + at, sizeof symbol);
        if (!isFunction(symbol)) continue;
        for (size_t i = 0; i < addresses.size(); ++i) {
            // The < test comes before the subtraction, so addresses[i] - st_value cannot wrap.
            if (found[i] || addresses[i] < symbol.st_value || addresses[i] - symbol.st_value >= symbol.st_size)
                continue;
            const std::string_view name = stringAt(names, symbol.st_name);
            if (!name.empty()) found[i] = FunctionSymbol{std::string(name), symbol.st_value};
        }
    }
}

// All SYMTAB sections are searched before any DYNSYM one, and filled slots are skipped, so an
// exported symbol only answers addresses the full table left open.
std::vector<std::optional<FunctionSymbol>> ElfModule::functionsAt(const std::vector<uint64_t>& addresses) const {
    std::vector<std::optional<FunctionSymbol>> found(addresses.size());
    // The full table names static functions too; a stripped module keeps only its exported ones.
    for (uint32_t type : {uint32_t(SHT_SYMTAB), uint32_t(SHT_DYNSYM)})
        for (const Section& s : m_sections)
            if (s.type == type) findFunctions(s, addresses, found);
    return found;
}

}  // namespace platform::crash
