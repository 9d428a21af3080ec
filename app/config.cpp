// The mounts of the data folders, the media list and the render target.
#include "app/application.h"
#include "app/config_files.h"
#include "app/profiles.h"
#include "audio/media_center.h"
#include "core/attr_access.h"
#include "core/attr_xml.h"
#include "core/cvar_catalogue.h"
#include "core/log_stream.h"
#include "graphics/d3d_application.h"
#include "graphics/texture_container.h"
#include "vfs/vfs_manager.h"

namespace {

// The resources description: mountFileSystem loads it and passes it to mountList, which mounts the
// folders and archives named in its list kMountList.
constexpr const char* kResourcesFile = "data\\xmlFiles\\Resources.xml";
constexpr const char* kMediaFile = "data\\xmlFiles\\media.xml";
constexpr const char* kMountList = "VFS";
// Every recursive mount skips folders of this name, both the whole-tree fallback and the list's
// recursive entries.
constexpr const char* kSkippedFolder = ".svn";
constexpr const char* kRenderTargetName = "render_target";
// Files are looked up in both tables, so a bare name or a path will find them.
constexpr unsigned kBothTables = VFS::VFSManager::kByName | VFS::VFSManager::kByPath;

// The text of the child `name` of an entry, or an empty string when there is none.
std::string stringChild(const Attr::AttributePtr& entry, const char* name) {
    return Attr::stringValueOr(Attr::getStringAttribute(entry, name, false), std::string());
}

}  // namespace

void Application::loadConfig(const std::string& fileName) { app::loadConfig(fileName); }

bool Application::saveConfig(const std::string& fileName, uint32_t flagMask) {
    // Always into the profiles folder: a file of the same name in the data tree may be read-only
    // and belongs to the installation (it is still read, but never written over).
    return app::saveConfig(Profiles::folder(), fileName, flagMask);
}

// A document that fails to load arrives as a null tree, and mountList then mounts the working
// folder recursively instead.
void Application::mountFileSystem() { mountList(Attr::loadDocument(kResourcesFile), kMountList); }

void Application::mountList(const Attr::AttributePtr& tree, const std::string& listName) {
    VFS::VFSManager* vfs = VFS::VFSManager::instance();
    if (!vfs) return;
    if (!tree) {
        vfs->mountFolderRecursive(".", kSkippedFolder);
        return;
    }
    const Attr::AttributePtr& list = Attr::findAttribute(tree, listName);
    // A description without the named list mounts nothing, not even the whole-tree fallback.
    if (!list) return;
    for (auto it = Attr::attributesBegin(list); it != Attr::attributesEnd(list); ++it) {
        const Attr::AttributePtr& entry = it->second;
        const std::string type = stringChild(entry, "Type");
        // An entry without a Type is skipped entirely, even when it is marked Recursive.
        if (type.empty()) continue;
        const std::string path = stringChild(entry, "Path");
        const bool recursive = Attr::boolValueOr(Attr::getBoolAttribute(entry, "Recursive", false), false);
        // A recursive entry mounts its Path as a folder tree whatever its Type is, and its failure
        // is not logged; only a failed plain mount gives a WARNING.
        if (recursive)
            vfs->mountFolderRecursive(path, kSkippedFolder);
        else if (!vfs->mount(type, path))
            Tov::LogLine("WARNING") << "Application::mountList" << ": cannot mount " << type << " " << path;
    }
}

void Application::loadMedia() {
    // The document is kept in m_mediaDescription. When it fails to load, the playlist and sound
    // lists are left as they were, and only the music switch and the two volumes below are set.
    m_mediaDescription = Attr::loadDocument(kMediaFile);
    MediaSystem::MediaCenter* media = MediaSystem::MediaCenter::instance();
    VFS::VFSManager* vfs = VFS::VFSManager::instance();
    if (!media || !vfs) return;
    if (m_mediaDescription) {
        std::vector<std::string> playlist;
        const Attr::AttributePtr& music = Attr::findAttribute(m_mediaDescription, "music");
        // Each music entry's value is a file name, and one the file system cannot find is dropped,
        // so playlist indexes count only found files.
        for (auto it = Attr::attributesBegin(music); it != Attr::attributesEnd(music); ++it)
            if (VFS::FilePtr file = vfs->findFile(it->second->valueAsString(), kBothTables))
                playlist.push_back(file->path());
        media->setPlaylist(playlist);
        const Profiles* profiles = Profiles::instance();
        // Without a profile instance, the game counts as not muted.
        const bool muted = profiles && profiles->anyFlag(Profiles::kMuteAll);
        // Forced: the channel starts out naming entry 0 without playing it.
        if (!muted && !playlist.empty()) media->playMusicTrack(0, true);

        const Attr::AttributePtr& sounds = Attr::findAttribute(m_mediaDescription, "sounds");
        // Sounds are keyed by the entry's name and map to the found file's path; if the file is
        // not found, any earlier path under that key stays.
        for (auto it = Attr::attributesBegin(sounds); it != Attr::attributesEnd(sounds); ++it)
            if (VFS::FilePtr file = vfs->findFile(it->second->valueAsString(), kBothTables))
                media->getSoundList()[it->first] = file->path();

        const Attr::AttributePtr& volumes = Attr::findAttribute(m_mediaDescription, "volume");
        for (auto it = Attr::attributesBegin(volumes); it != Attr::attributesEnd(volumes); ++it)
            media->getSoundVolumes()[it->first] = static_cast<float>(std::atof(it->second->valueAsString().c_str()));
    }
    // This runs even without a media description: music is enabled unless d_DisableMusic is set.
    media->setMusicEnabled(!d_DisableMusic->value.b);
    // The installation's volumes.
    media->setSoundVolume(s_soundVol->value.f[0]);
    media->setMusicVolume(s_musicVol->value.f[0]);
}

void Application::createRenderTarget() {
    CMyD3DApplication* frameApp = CMyD3DApplication::instance();
    TextureContainer* textures = TextureContainer::instance();
    if (!frameApp || !frameApp->getDevice() || !textures) return;
    // GetRenderTarget adds a reference, so the one held from an earlier call is released first;
    // restoreDevice calls this again after every reset.
    if (m_backBuffer) m_backBuffer->Release();
    m_backBuffer = nullptr;
    frameApp->getDevice()->GetRenderTarget(0, &m_backBuffer);
    // The target has the game's fixed size, not the window's. It lives in the default pool, so
    // restoreDevice unloads that pool before a reset and this call makes the target again
    // afterwards.
    m_renderTarget = textures->createTexture(kRenderTargetName, kGameWidth, kGameHeight, 1, 1, D3DFMT_A8R8G8B8,
                                             D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    if (!m_renderTarget) Tov::LogLine("ERROR") << "Application::createRenderTarget" << ": cannot make the target";
}

void Application::releaseRenderTarget() {
    // Once released, the handle is null, so a second call does nothing.
    if (!m_renderTarget) return;
    m_renderTarget->unload();
    m_renderTarget = TexturePtr();
    // The container's entry is released by name after the local handle has been dropped.
    if (TextureContainer* textures = TextureContainer::instance()) textures->releaseTexture(kRenderTargetName);
}
