#pragma once
// How the media code finds its sound and music files and opens them as sounds.
#include <string>

#include "platform/audio/audio.h"
#include "vfs/file.h"

namespace MediaSystem {

// Finds a file by bare name first, then by stored path; an empty handle when missing.
using FileFinder = VFS::FilePtr (*)(const std::string& name);

// The finder the media code uses: the virtual file system unless replaced (null restores it).
void setFileFinder(FileFinder finder);
VFS::FilePtr findSoundFile(const std::string& name);

// Changes whenever the files the finder serves may have changed: the file system's tables change,
// a finder is set, or soundFilesChanged is called (by a finder of its own). A track that failed
// to open is tried again then, not at every update.
uint64_t soundDataGeneration();
void soundFilesChanged();

// Reads the file's bytes into a memory file and opens it as Ogg Vorbis on `device`; null when the
// file is empty, unreadable or not Ogg Vorbis.
audiere::OutputStream* openSound(audiere::AudioDevice* device, VFS::File* file, bool streaming);

// Milliseconds of the clock that paces the music fade (the system clock unless replaced).
using MsClock = uint64_t (*)();
void setClock(MsClock clock);
uint64_t clockMs();

}  // namespace MediaSystem
