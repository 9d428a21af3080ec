/*
 * Sound lookups go through a replaceable finder that falls back to the virtual file system,
 * searched by bare name and then by path. Found files open as Ogg Vorbis sounds from an in-memory
 * copy of their bytes. A generation number adds a local change counter to the file system's own
 * change count, so callers can tell when a lookup might now give a different answer. The fade
 * clock can also be replaced, and falls back to the platform's monotonic milliseconds.
 */
#include "audio/sound_files.h"

#include "platform/clock.h"
#include "vfs/vfs_manager.h"

namespace MediaSystem {

namespace {

VFS::FilePtr findInFileSystem(const std::string& name) {
    VFS::VFSManager* vfs = VFS::VFSManager::instance();
    // Without a file system manager, every lookup yields an empty handle.
    if (!vfs) return VFS::FilePtr();
    return vfs->findFile(name, VFS::VFSManager::kByName | VFS::VFSManager::kByPath);
}

FileFinder g_finder = nullptr;
MsClock g_clock = nullptr;
uint64_t g_changes = 0;

}  // namespace

void setFileFinder(FileFinder finder) {
    g_finder = finder;
    // Bumping the counter lets tracks that failed under the old finder be tried again.
    ++g_changes;
}

void soundFilesChanged() { ++g_changes; }

uint64_t soundDataGeneration() {
    VFS::VFSManager* vfs = VFS::VFSManager::instance();
    // For example, 2 local changes plus a file system count of 5 gives 7, and a change on either
    // side alters it.
    return g_changes + (vfs ? vfs->changeCount() : 0);
}

VFS::FilePtr findSoundFile(const std::string& name) { return (g_finder ? g_finder : &findInFileSystem)(name); }

audiere::OutputStream* openSound(audiere::AudioDevice* device, VFS::File* file, bool streaming) {
    if (!device || !file) return nullptr;
    uint32_t size = file->size();
    // A zero size skips the mapping, so an empty file takes the failure path below.
    const uint8_t* bytes = size ? file->map(0, 0) : nullptr;
    // The memory file takes an int length, so larger sizes are refused rather than truncated.
    if (!bytes || size > static_cast<uint32_t>(INT32_MAX)) {
        file->release();
        return nullptr;
    }
    // The memory file copies the bytes, so the mapping can go at once.
    audiere::RefPtr<audiere::File> memory = audiere::AdrCreateMemoryFile(bytes, static_cast<int>(size));
    file->release();
    audiere::RefPtr<audiere::SampleSource> source = audiere::AdrOpenSampleSourceFromFile(memory.get(), audiere::FF_OGG);
    if (!source) return nullptr;
    return audiere::AdrOpenSound(device, source.get(), streaming);
}

void setClock(MsClock clock) { g_clock = clock; }

uint64_t clockMs() { return g_clock ? g_clock() : platform::monotonicMs(); }

}  // namespace MediaSystem
