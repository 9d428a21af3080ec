/*
 * Forwards the hidden-object scene's calls to the flight manager and the inventory, looking each
 * singleton up on every call; when it does not exist a call does nothing, and the queries answer
 * not busy and zero.
 */
#include "levels/services/hidden_services.h"

#include "levels/services/fly_elements.h"
#include "levels/services/inventory.h"

namespace levels {

bool flightsBusy() {
    FlyElementsManager* flights = FlyElementsManager::instance();
    return flights && flights->isBusy();
}

int flightsQueued() {
    FlyElementsManager* flights = FlyElementsManager::instance();
    return flights ? static_cast<int>(flights->count()) : 0;
}

void continueFlights() {
    if (FlyElementsManager* flights = FlyElementsManager::instance()) flights->continueBlocking();
}

// The manager's answer, whether the flight was queued, is dropped here and in addTurnFly.
void addAnimFly(flash::character* clip, bool force) {
    if (FlyElementsManager* flights = FlyElementsManager::instance()) flights->addAnimFly(clip, force);
}

void addTurnFly(flash::character* clip, bool rotate, bool force) {
    if (FlyElementsManager* flights = FlyElementsManager::instance()) flights->addTurnFly(clip, rotate, force);
}

void itemAdded(BaseElement* element, bool flag) {
    if (Inventory* inventory = Inventory::instance()) inventory->onItemAdded(element, flag);
}

}  // namespace levels
