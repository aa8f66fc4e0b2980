#pragma once
// Where a block of text sits in its box: text meshes, canvas text and layout
// groups (which place their children by it) share it.

namespace ge {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

}  // namespace ge
