// The helper process of the crash reporter: the crashed program re-executed with a marker. Here
// everything may allocate and lock: it adds symbol names to the report and tells the user.
#include <SDL.h>
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crash/crash_handler.h"
#include "platform/crash/elf_module.h"
#include "platform/crash/internal/crash_internal.h"
#include "platform/crash/line_table.h"
#include "platform/dynamic_library.h"
#include "platform/files.h"

namespace platform::crash {
namespace {

// The code of one line of the report: the faulting instruction, or a caller's return address.
struct FrameCode {
    std::string modulePath;  // as the crashed process's memory map names it; empty when unknown
    uint64_t fileOffset = 0;
    bool returnAddress = false;  // a caller's frame: the call is the instruction before
};

// "ns::Class::method" from "ns::Class::method(int) const": the report adds its own "()".
std::string withoutParameters(std::string name) {
    const std::string qualifier = " const";
    if (name.size() > qualifier.size() && name.compare(name.size() - qualifier.size(), qualifier.size(), qualifier) == 0)
        name.resize(name.size() - qualifier.size());
    if (name.empty() || name.back() != ')') return name;
    int depth = 0;
    for (size_t i = name.size(); i-- > 0;) {
        if (name[i] == ')') ++depth;
        if (name[i] == '(' && --depth == 0) return name.substr(0, i);
    }
    return name;
}

// ", name" or ", name()+0012 byte(s)", the displacement from the function's start.
std::string symbolText(const FunctionSymbol& symbol, uint64_t address) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(symbol.name.c_str(), nullptr, nullptr, &status);
    const std::string name = status == 0 && demangled ? withoutParameters(demangled) : symbol.name;
    std::free(demangled);
    const uint64_t displacement = address - symbol.start;
    if (displacement == 0) return ", " + name;
    char tail[64];
    std::snprintf(tail, sizeof tail, "()+%04llu byte(s)", static_cast<unsigned long long>(displacement));
    return ", " + name + tail;
}

// ", file, line 0042" or ", file, line 0042+0003 byte(s)", the displacement from the first address
// of the line's code.
std::string lineText(const SourceLine& line, uint64_t address) {
    char tail[80];
    const uint64_t displacement = address - line.lineStart;
    if (displacement == 0) std::snprintf(tail, sizeof tail, ", line %04u", line.line);
    else
        std::snprintf(tail, sizeof tail, ", line %04u+%04llu byte(s)", line.line,
                      static_cast<unsigned long long>(displacement));
    return ", " + line.file + tail;
}

// For each frame, the symbol and the source line its code lies in ("" where nothing is known),
// read from the module files' symbol tables and line tables.
std::vector<std::string> describeFrames(const std::vector<FrameCode>& frames) {
    std::vector<std::string> texts(frames.size());
    std::map<std::string, std::vector<size_t>> byModule;
    for (size_t i = 0; i < frames.size(); ++i)
        if (!frames[i].modulePath.empty()) byModule[frames[i].modulePath].push_back(i);
    for (const auto& [path, indices] : byModule) {
        ElfModule module;
        if (!module.open(path)) continue;
        std::vector<size_t> known;
        std::vector<uint64_t> addresses, lookups;
        for (size_t i : indices) {
            const auto address = module.addressOfFileOffset(frames[i].fileOffset);
            if (!address || (frames[i].returnAddress && *address == 0)) continue;
            known.push_back(i);
            addresses.push_back(*address);
            lookups.push_back(frames[i].returnAddress ? *address - 1 : *address);
        }
        const auto symbols = module.functionsAt(lookups);
        const auto lines = sourceLinesAt(
            {module.section(".debug_line"), module.section(".debug_line_str"), module.section(".debug_str")}, lookups);
        for (size_t k = 0; k < known.size(); ++k) {
            std::string& text = texts[known[k]];
            if (symbols[k]) text += symbolText(*symbols[k], addresses[k]);
            if (lines[k]) text += lineText(*lines[k], addresses[k]);
        }
    }
    return texts;
}

// printf's "%s" substitution only: the format comes from the program, but a stray "%d" or "%n"
// in it must not read or write through missing arguments.
std::string formatMessage(const std::string& format, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            char c = format[i + 1];
            if (c == 's') {
                if (next < args.size()) out += args[next++];
                ++i;
                continue;
            }
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

// SDL is looked up when a box is to be shown rather than linked, so that the crash library (and
// every user of the core above it) does not link SDL. The library stays loaded: the helper ends
// right after the box.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

bool showMessageBox(const char* caption, const std::string& message) {
    using ShowFunction = decltype(&SDL_ShowSimpleMessageBox);
    void* sdl = platform::openLibrary(kSdlLibrary);
    const auto show = reinterpret_cast<ShowFunction>(platform::librarySymbol(sdl, "SDL_ShowSimpleMessageBox"));
    return show && show(SDL_MESSAGEBOX_ERROR, caption, message.c_str(), nullptr) == 0;
}

bool headless() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return true;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

}  // namespace

int runHelperIfRequested(int argc, char** argv) {
    if (argc < 2 || !argv || !argv[1] || std::strcmp(argv[1], detail::kHelperMarker) != 0) return -1;
    if (argc < detail::kHelperFixedArgs) return 2;
    std::string reportName = argv[2];
    std::string dumpName = argv[3];
    bool show = std::strcmp(argv[4], "1") == 0;
    std::string address = argv[5];
    std::string format = argv[6];

    std::string report;
    if (platform::readWholeFile(reportName, report)) {
        std::vector<std::string> lines;
        std::istringstream in(report);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        const int pairs = (argc - detail::kHelperFixedArgs) / 2;
        std::vector<FrameCode> frames;
        for (int i = 0; i < pairs; ++i) {
            const char* path = argv[detail::kHelperFixedArgs + 2 * i];
            const char* offset = argv[detail::kHelperFixedArgs + 2 * i + 1];
            // The first is the faulting instruction itself.
            frames.push_back({path, std::strtoull(offset, nullptr, 16), i > 0});
        }
        const std::vector<std::string> texts = describeFrames(frames);
        for (int i = 0; i < pairs; ++i) {
            // The fault line and each frame line: ", symbol" then ", file, line 0042".
            const std::string& text = texts[size_t(i)];
            if (text.empty()) continue;
            if (i == 0 && !lines.empty()) lines[0] += text;
            size_t frameLine = 1 + detail::kRegisterLines + size_t(i);
            if (frameLine < lines.size()) lines[frameLine] += text;
        }
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        if (!platform::writeFileAtomically(reportName, text.data(), text.size()))
            std::fprintf(stderr, "cannot add symbols to %s\n", reportName.c_str());  // it keeps its addresses
    }

    if (show) {
        std::string message = formatMessage(format, {reportName, dumpName, address});
        if (headless() || !showMessageBox(kMessageCaption, message)) {
            std::fprintf(stderr, "%s\n%s\n", kMessageCaption, message.c_str());
            std::fflush(stderr);
        }
    }
    return 0;
}

}  // namespace platform::crash
