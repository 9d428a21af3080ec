/*
 * Keeps one installed level factory and one set of level services. Until a factory is installed,
 * creating a level yields null, and deleting falls back to a plain delete.
 */
#include "levels/base/level_factory.h"

#include "levels/base/base_level.h"

namespace levels {

namespace {

LevelFactory& factory() {
    static LevelFactory entry;
    return entry;
}

LevelServices g_services;

}  // namespace

void setLevelFactory(LevelFactory entry) { factory() = std::move(entry); }

void setLevelServices(LevelServices services) { g_services = services; }
const LevelServices& levelServices() { return g_services; }

BaseLevel* createLevel(const std::string& name, BaseLevel* parent) {
    return factory().create ? factory().create(name, parent) : nullptr;
}

void deleteLevel(BaseLevel* level) {
    if (!level) return;
    if (factory().destroy)
        factory().destroy(level);
    else
        delete level;
}

}  // namespace levels
