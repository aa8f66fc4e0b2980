#pragma once
// A board cell: x is the row (0 at the top, growing downward), y the column
// (0 at the left). The same pair is a bubble's and a chain's `m_point`.

#include <string>

namespace RareDaros::Quillory::Game {

struct CellPoint {
    int x = 0;  // row
    int y = 0;  // column

    friend constexpr bool operator==(CellPoint, CellPoint) = default;
    std::string ToString() const {
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
};

}  // namespace RareDaros::Quillory::Game
