#include "app/config_files.h"

#include <cstdint>
#include <cstring>

#include "core/cvar.h"
#include "core/lexer.h"
#include "core/log_stream.h"
#include "vfs/vfs_manager.h"

namespace app {
namespace {

constexpr unsigned kBothTables = VFS::VFSManager::kByName | VFS::VFSManager::kByPath;

}  // namespace

void loadConfig(const std::string& fileName) {
    VFS::VFSManager* vfs = VFS::VFSManager::instance();
    if (!vfs) return;
    VFS::FilePtr file = vfs->findFile(fileName, kBothTables);
    if (!file) return;
    const uint32_t size = file->size();
    const auto* bytes = reinterpret_cast<const char*>(file->map(0, 0));
    if (bytes && size <= static_cast<uint32_t>(INT32_MAX)) {
        // The lexer takes a NUL as the end of the text; the text is damaged there, not over, so
        // each stretch between NULs is read on its own and the damage is told once.
        const char* const end = bytes + size;
        auto nextNul = [end](const char* from) {
            return static_cast<const char*>(std::memchr(from, '\0', static_cast<size_t>(end - from)));
        };
        if (const char* nul = nextNul(bytes))
            Tov::LogLine("WARNING") << "Application::loadConfig" << ": " << fileName
                                    << " holds a NUL byte at offset " << (nul - bytes) << "; read past it";
        for (const char* from = bytes; from < end;) {
            const char* nul = nextNul(from);
            const char* stop = nul ? nul : end;
            if (stop > from) {
                // What the reader tells names the file; the lexer keeps its own name.
                idLexer lexer(from, static_cast<int>(stop - from), "global config");
                CVar::readConfig(lexer, fileName);
            }
            if (!nul) break;
            from = nul + 1;
        }
    } else if (size != 0) {
        Tov::LogLine("ERROR") << "Application::loadConfig" << ": cannot read " << fileName;
    }
    file->release();
}

bool saveConfig(const std::string& folder, const std::string& fileName, uint32_t flagMask) {
    const std::string path = folder + "/" + fileName;
    if (CVar::saveConfigFile(path, flagMask)) return true;
    Tov::LogLine("ERROR") << "Application::saveConfig" << ": cannot write " << path;
    return false;
}

}  // namespace app
