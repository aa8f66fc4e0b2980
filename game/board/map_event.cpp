#include "game/board/map_event.h"

namespace RareDaros::Quillory::Game {

void MapEventRegistry::Register(int type, MapEventHandler handler) {
    handlers_.insert_or_assign(type, std::move(handler));
}

void MapEventRegistry::UnRegister(int type) {
    handlers_.erase(type);
}

void MapEventRegistry::Post(int type, const std::shared_ptr<MapEvent>& mapEvent) const {
    auto it = handlers_.find(type);
    if (it == handlers_.end() || !it->second)
        return;
    // A copy, so a handler may replace or remove itself while it runs.
    MapEventHandler handler = it->second;
    handler(mapEvent);
}

}  // namespace RareDaros::Quillory::Game
