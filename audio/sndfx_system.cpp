/*
 * Plays sound effects in a fixed set of slots, each holding one open stream and the name it was
 * played under. `playFile` looks the name up in the sound table, picks a slot, and takes a kept
 * stream for that name before opening the file anew. `update` stops everything while the window is
 * in the background and resumes it on return. It also moves streams that have finished into the
 * kept table, so replaying a recent sound only rewinds it.
 */
#include "audio/sndfx_system.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_files.h"
#include "core/log_stream.h"

namespace MediaSystem {

SndfxSystem::SndfxSystem() = default;

SndfxSystem::~SndfxSystem() {
    // The streams opened on the device are released before the device itself.
    for (Slot& slot : m_slots) clearSlot(slot);
    releaseKept();
    m_device = nullptr;
}

void SndfxSystem::clearSlot(Slot& slot) {
    if (slot.stream) slot.stream->stop();
    slot.stream = nullptr;
    slot.name.clear();
}

// A finished stream with a name is kept for later reuse; a slot without a name or stream is simply
// emptied.
void SndfxSystem::keepFinished(Slot& slot) {
    if (!slot.stream || slot.name.empty()) {
        clearSlot(slot);
        return;
    }
    // A free place, else the place of the oldest kept stream (released).
    Kept* place = &m_kept[0];
    // A free place wins wherever it is found. Otherwise the smallest age is oldest: with ages 5, 3
    // and 7, the place aged 3 is replaced.
    for (Kept& k : m_kept) {
        if (!k.stream) {
            place = &k;
            break;
        }
        if (k.age < place->age) place = &k;
    }
    slot.stream->stop();
    place->stream = std::move(slot.stream);
    place->name.swap(slot.name);  // swapped, not copied: neither string needs new room
    place->age = ++m_keepCounter;
    // The swap handed the slot the replaced entry's old name; clearing drops it and leaves the
    // slot free.
    clearSlot(slot);
}

// Moves the first kept stream with this name into the slot and frees its kept place; false when
// none matches.
bool SndfxSystem::takeKept(const std::string& name, Slot& slot) {
    for (Kept& k : m_kept) {
        if (!k.stream || k.name != name) continue;
        slot.stream = std::move(k.stream);
        k.stream = nullptr;
        slot.name.swap(k.name);
        k.name.clear();
        // A kept stream played to its end, so it is rewound before it plays again.
        slot.stream->reset();
        return true;
    }
    return false;
}

void SndfxSystem::releaseKept() {
    for (Kept& k : m_kept) {
        k.stream = nullptr;
        k.name.clear();
    }
}

int SndfxSystem::keptCount() const {
    return static_cast<int>(std::count_if(m_kept.begin(), m_kept.end(), [](const Kept& k) { return bool(k.stream); }));
}

// Returns the slot index, or -1 when disabled, for an empty or unknown name, for a transient sound
// while stopped, when no slot is free, or when the device or stream cannot be opened.
int SndfxSystem::playFile(const std::string& name, bool loop, bool transient, bool reuse) {
    if (!m_enabled || name.empty() || m_soundTable.empty() || (m_state == ChannelState::Stopped && transient)) return -1;
    auto entry = m_soundTable.find(name);
    if (entry == m_soundTable.end()) return -1;

    int index = -1;
    bool reused = false;
    if (reuse) {
        index = findSlot(name);
        reused = index >= 0;
    }
    if (index < 0) index = findFreeSlot();
    if (index < 0) {
        Tov::LogLine("WARNING") << "MediaSystem::SndfxSystem::playFile" << " not found free stream!";
        return -1;
    }
    if (!m_device) {
        m_device = audiere::AdrOpenDevice("directsound", "");
        if (!m_device) {
            if (!m_deviceFailureLogged)
                Tov::LogLine("ERROR") << "MediaSystem::SndfxSystem::playFile" << " can't open mDevice!";
            m_deviceFailureLogged = true;
            return -1;
        }
        m_deviceFailureLogged = false;
    }
    Slot& slot = m_slots[static_cast<size_t>(index)];
    if (slot.stream) {
        // A reused slot keeps its own stream and only rewinds it. Any other stream here is stopped
        // and then replaced.
        if (!reused) slot.stream->stop();
        slot.stream->reset();
    }
    if (!reused) {
        auto cached = m_fileCache.find(name);
        if (cached == m_fileCache.end())
            cached = m_fileCache.emplace(name, findSoundFile(entry->second)).first;  // a miss stays cached, empty
        if (!takeKept(name, slot)) {
            slot.stream = openSound(m_device.get(), cached->second.get(), false);
            if (!slot.stream) {
                clearSlot(slot);
                return -1;
            }
            slot.name = name;
        }
    }
    setVolume(index, m_volume);
    slot.stream->setRepeat(loop);
    slot.transient = transient;
    // While stopped, the sound is set up but waits for `resumeAll` to start it.
    if (m_state != ChannelState::Stopped) {
        slot.stream->play();
        m_state = ChannelState::Playing;
    }
    return index;
}

int SndfxSystem::findSlot(const std::string& name) const {
    for (int i = 0; i < kSlotCount; ++i)
        if (m_slots[static_cast<size_t>(i)].name == name) return i;
    return -1;
}

// The first slot with no stream is free. When not stopped, so is one whose stream is not playing.
int SndfxSystem::findFreeSlot() const {
    for (int i = 0; i < kSlotCount; ++i) {
        const Slot& slot = m_slots[static_cast<size_t>(i)];
        if (!slot.stream) return i;
        if (slot.stream->isPlaying()) continue;
        // While stopped, every kept sound waits for resumption: only one that played to its end
        // gives up its slot.
        if (m_state != ChannelState::Stopped || slot.stream->getPosition() >= slot.stream->getLength()) return i;
    }
    return -1;
}

float SndfxSystem::factorOf(const std::string& name) const {
    // A name without an entry plays at full factor; looking it up adds nothing.
    auto it = m_soundVolumes.find(name);
    return it == m_soundVolumes.end() ? 1.0f : it->second;
}

// A negative index applies to every slot, and an index past the slots only records the volume.
// With volume 80 and a name factor of 0.5, the stream gets 0.5 × 80 × 0.01 = 0.4.
void SndfxSystem::setVolume(int index, float volume) {
    m_volume = volume;
    float clamped = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 100.0f);
    if (index >= kSlotCount) return;
    int first = index < 0 ? 0 : index;
    int last = index < 0 ? kSlotCount - 1 : index;
    for (int i = first; i <= last; ++i) {
        Slot& slot = m_slots[static_cast<size_t>(i)];
        if (!slot.stream) continue;
        float v = factorOf(slot.name) * clamped * 0.01f;
        slot.stream->setVolume(std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f));
    }
}

// A negative index empties every slot and forgets a focus pause.
void SndfxSystem::stopSlot(int index) {
    if (index >= kSlotCount) return;
    if (index >= 0) {
        clearSlot(m_slots[static_cast<size_t>(index)]);
        return;
    }
    for (Slot& slot : m_slots) clearSlot(slot);
    m_pausedByFocus = false;
}

// Only transient slots lose their streams; the others stay loaded for `resumeAll`.
void SndfxSystem::stopAll() {
    for (Slot& slot : m_slots) {
        if (!slot.stream) continue;
        slot.stream->stop();
        if (slot.transient) clearSlot(slot);
    }
    m_state = ChannelState::Stopped;
    m_pausedByFocus = false;
}

void SndfxSystem::resumeAll() {
    if (!m_enabled) return;
    setVolume(-1, m_volume);
    for (Slot& slot : m_slots)
        if (slot.stream) slot.stream->play();
    m_state = ChannelState::Playing;
}

// Turning off empties every slot and the kept table but leaves the state as it was.
void SndfxSystem::setEnabled(bool on) {
    m_enabled = on;
    if (on) {
        resumeAll();
        return;
    }
    for (Slot& slot : m_slots)
        if (slot.stream) clearSlot(slot);
    releaseKept();
    m_pausedByFocus = false;
}

void SndfxSystem::update(bool active) {
    // Only a stop caused by losing focus is undone when the window comes back; a stop asked for by
    // `stopAll` stays.
    if (m_state == ChannelState::Playing && !active) {
        stopAll();
        m_pausedByFocus = true;
        return;
    }
    if (m_state == ChannelState::Stopped && active) {
        if (m_pausedByFocus) resumeAll();
        m_pausedByFocus = false;
    }
    if (m_state == ChannelState::Playing && active) {
        for (Slot& slot : m_slots)
            if (slot.stream && !slot.stream->isPlaying()) keepFinished(slot);
    }
}

// Any index outside the slots reads as not playing.
bool SndfxSystem::isPlaying(int index) const {
    if (index < 0 || index >= kSlotCount) return false;
    const Slot& slot = m_slots[static_cast<size_t>(index)];
    return slot.stream && slot.stream->isPlaying();
}

}  // namespace MediaSystem
