/*
 * Holds one shared list of sorting layers as two vectors: names indexed by id, and ids in draw
 * order. Reordering rearranges only the ids, and no name is ever removed, so an id held by a
 * renderer stays valid whatever order is set later.
 */
#include "gameengine/render/sorting_layer.h"

#include <algorithm>

#include "gameengine/core/log.h"

namespace ge {
namespace {

struct Layers {
    std::vector<std::string> names{"Default"};  // by id
    std::vector<int> order{0};                  // ids, bottom first
};

// Built on first use, so layers can be defined even during static initialisation.
Layers& State() {
    static Layers layers;
    return layers;
}

}  // namespace

int SortingLayer::Define(const std::string& name) {
    int id = NameToID(name);
    if (id >= 0)
        return id;
    auto& s = State();
    s.names.push_back(name);
    id = static_cast<int>(s.names.size()) - 1;
    s.order.push_back(id);
    return id;
}

void SortingLayer::SetOrder(const std::vector<std::string>& bottomFirst) {
    std::vector<int> listed;
    // Defining comes first so that the order read below already holds the new ids. From Default,
    // A, B, a call with B, C defines C as id 3, lists 2, 3 and appends the rest, giving B, C,
    // Default, A.
    for (auto& n : bottomFirst)
        listed.push_back(Define(n));
    auto& s = State();
    std::vector<int> rest;
    for (int id : s.order) {
        if (std::find(listed.begin(), listed.end(), id) == listed.end())
            rest.push_back(id);
    }
    listed.insert(listed.end(), rest.begin(), rest.end());
    s.order = std::move(listed);
}

int SortingLayer::NameToID(std::string_view name) {
    auto& n = State().names;
    for (size_t i = 0; i < n.size(); ++i) {
        if (n[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

std::string SortingLayer::IDToName(int id) {
    return IsValid(id) ? State().names[id] : std::string();
}

// The value is the id's index in the draw order: with B, Default, A (ids 2, 0, 1), id 0 has value
// 1.
int SortingLayer::GetLayerValueFromID(int id) {
    auto& o = State().order;
    auto it = std::find(o.begin(), o.end(), id);
    return it == o.end() ? 0 : static_cast<int>(it - o.begin());
}

bool SortingLayer::IsValid(int id) {
    return id >= 0 && id < static_cast<int>(State().names.size());
}

std::vector<std::string> SortingLayer::layers() {
    std::vector<std::string> out;
    for (int id : State().order)
        out.push_back(State().names[id]);
    return out;
}

int SortingLayer::Resolve(std::string_view name) {
    // An empty name counts as no choice, so it gives the default layer without a warning.
    if (name.empty())
        return 0;
    int id = NameToID(name);
    if (id < 0) {
        Log::Warning("sorting layer '" + std::string(name) + "' is not defined; using Default");
        return 0;
    }
    return id;
}

}  // namespace ge
