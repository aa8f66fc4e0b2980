#pragma once
// Grid<T>: the board's 100 x 12 cells of T (a shared bubble or chain, empty
// when the cell holds none). Odd rows use columns 0-10 only; their column
// 11 exists in storage and stays empty.
//
// operator() names a cell and throws ge::ArgumentException outside the 100 x
// 12 storage; Get reads any cell and gives an empty T outside the grid, so
// a walk may step off the board (row -1, row 100) without a check.

#include <array>

#include "game/board/board_geometry.h"
#include "game/board/cell_point.h"
#include "gameengine/core/errors.h"

namespace RareDaros::Quillory::Game {

template <class T>
class Grid {
public:
    static constexpr int kRows = kGridRows;
    static constexpr int kColumns = kGridColumns;

    static constexpr bool InStorage(int row, int col) {
        return row >= 0 && row < kRows && col >= 0 && col < kColumns;
    }

    T& operator()(int row, int col) {
        Check(row, col);
        return cells_[row * kColumns + col];
    }
    const T& operator()(int row, int col) const {
        Check(row, col);
        return cells_[row * kColumns + col];
    }
    T& operator[](CellPoint p) { return (*this)(p.x, p.y); }
    const T& operator[](CellPoint p) const { return (*this)(p.x, p.y); }

    const T& Get(int row, int col) const {
        return InStorage(row, col) ? cells_[row * kColumns + col] : Empty();
    }
    const T& Get(CellPoint p) const { return Get(p.x, p.y); }
    // By flat index row * 12 + column, unchecked: for walks over cells they
    // know to be in storage.
    const T& AtIndex(int index) const { return cells_[index]; }

    void Clear() { cells_.fill(T{}); }

private:
    static void Check(int row, int col) {
        if (!InStorage(row, col)) {
            throw ge::ArgumentException("cell (" + std::to_string(row) + ", " +
                                        std::to_string(col) + ") is outside the 100 x 12 grid");
        }
    }
    static const T& Empty() {
        static const T empty{};
        return empty;
    }

    std::array<T, kRows * kColumns> cells_{};
};

// A set of cells of the grid, for the walks that must not visit a cell twice.
class CellSet {
public:
    bool Contains(CellPoint p) const {
        return Grid<bool>::InStorage(p.x, p.y) && marks_[p.x * kGridColumns + p.y];
    }
    void Insert(CellPoint p) { marks_[p.x * kGridColumns + p.y] = 1; }
    void Erase(CellPoint p) { marks_[p.x * kGridColumns + p.y] = 0; }
    bool ContainsIndex(int index) const { return marks_[index] != 0; }
    void InsertIndex(int index) { marks_[index] = 1; }

private:
    std::array<unsigned char, kGridRows * kGridColumns> marks_{};
};

}  // namespace RareDaros::Quillory::Game
