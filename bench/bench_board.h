#pragma once
// The board model over plain pieces, for the benchmarks of the board's own
// queries: rows of random colours with every cell filled, nothing placed on
// screen, and the dotted line's points only counted.

#include <cstdint>
#include <memory>

#include "game/board/bubble_map_model.h"
#include "gameengine/core/random.h"

namespace benchboard {

using namespace RareDaros::Quillory::Game;
using RareDaros::Quillory::Common::LevelData;

struct Piece {
    int type = 0, color = 0;
    CellPoint point;
    int GetBubbleType() const { return type; }
    int GetColor() const { return color; }
    bool GetActive() const { return true; }
    float collideWidth() const { return kDefaultCollideWidth; }
    CellPoint GetPoint() const { return point; }
    void SetPoint(CellPoint p) { point = p; }
};

struct Link {
    int type = 0;
    int GetChainType() const { return type; }
    bool GetIsLock() const { return type < 2100; }
    void SetPoint(CellPoint) {}
};

// The launcher 1400 units below the top row, as on the level screen.
inline BoardLayout LevelLayout() {
    BoardLayout layout;
    layout.emitPosition = {0.0f, -1400.0f, 0.0f};
    return layout;
}

class Board : public BubbleMapModel<Piece, Link> {
public:
    // Colours 1 to `colors`, drawn from `seed`.
    Board(int rows, int colors, uint32_t seed, const BoardLayout& layout = LevelLayout()) {
        SetLayout(layout);
        ge::Random random(seed);
        LevelData::Matrix m(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c <= LastColumn(r); ++c)
                m[static_cast<size_t>(r)].push_back(1 + random.Range(0, colors));
        InitBubbles(std::make_shared<LevelData>(), m);
    }
    size_t shownPoints = 0;

protected:
    BubblePtr CreateBubble(int code) override {
        auto b = std::make_shared<Piece>();
        b->type = b->color = code;
        return b;
    }
    void PlaceBubble(Piece&, ge::Vector3) override {}
    void ReleaseBubble(const BubblePtr&) override {}
    void InitRandomBubble(Piece&) override {}
    void InitRandomBubbleColor(Piece&, int) override {}
    ChainPtr CreateChain(int) override { return nullptr; }
    void PlaceChain(Link&, ge::Vector3) override {}
    void ReleaseChain(const ChainPtr&) override {}
    void ShowAimLine(const Path& points) override { shownPoints += points.size(); }
};

}  // namespace benchboard
