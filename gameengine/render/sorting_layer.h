#pragma once
// Sorting layers: named bands of draw order shared by canvases, sprite
// renderers and text meshes. A layer has a fixed id and a value, its place
// in the draw order; higher values draw later (on top). "Default" always
// exists with id 0.
//
// The list is project configuration: the game sets its layers once at
// start-up, before content refers to them. Main thread only.

#include <string>
#include <string_view>
#include <vector>

namespace ge {

class SortingLayer {
public:
    // Appends a layer above the existing ones and returns its id; an
    // existing name returns its id unchanged.
    static int Define(const std::string& name);
    // Sets the draw order, bottom first; names not defined yet are defined.
    // Layers left out keep their relative order above the listed ones.
    static void SetOrder(const std::vector<std::string>& bottomFirst);
    // -1 for a name that is not defined.
    static int NameToID(std::string_view name);
    // Empty for an id that is not defined.
    static std::string IDToName(int id);
    // The layer's place in the draw order; 0 for an unknown id.
    static int GetLayerValueFromID(int id);
    static bool IsValid(int id);
    // Names in draw order, bottom first.
    static std::vector<std::string> layers();
    // Resolves a name for a renderer or canvas setter: an unknown name logs
    // a warning and gives the default layer.
    static int Resolve(std::string_view name);
};

}  // namespace ge
