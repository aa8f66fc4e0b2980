#pragma once
// Which of a few types a component's class derives from, worked out once per
// class: the walks that run every frame over every component (drawing, the
// canvas order) would otherwise pay a dynamic_cast per type per component.
// Main thread only.

#include <cstdint>
#include <typeinfo>
#include <unordered_map>

#include "gameengine/core/component.h"

namespace ge {

// Bit i is set when c is a Ts[i].
template <class... Ts>
uint32_t ComponentKinds(const Component& c) {
    static_assert(sizeof...(Ts) <= 32);
    // Keyed by the type_info's address: one per class in a statically linked
    // program. A small direct-mapped table in front of the map answers the
    // walks' lookups with one compare; a class whose slot another took is
    // found in the map.
    struct Slot {
        const std::type_info* type = nullptr;
        uint32_t kinds = 0;
    };
    static Slot slots[64];
    static std::unordered_map<const std::type_info*, uint32_t> kinds;
    const std::type_info& t = typeid(c);
    Slot& slot = slots[(reinterpret_cast<uintptr_t>(&t) >> 4) & 63];
    if (slot.type == &t)
        return slot.kinds;
    uint32_t k = 0;
    if (auto it = kinds.find(&t); it != kinds.end()) {
        k = it->second;
    } else {
        uint32_t bit = 1;
        ((k |= dynamic_cast<const Ts*>(&c) ? bit : 0, bit <<= 1), ...);
        kinds.emplace(&t, k);
    }
    slot = {&t, k};
    return k;
}

}  // namespace ge
