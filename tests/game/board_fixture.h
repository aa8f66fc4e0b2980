#pragma once
// A board over minimal bubble and chain stand-ins, with the hooks recorded,
// and a way to draw a board from rows of cell values.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/board/bubble_map_model.h"

namespace RareDaros::Quillory::Game {
inline std::ostream& operator<<(std::ostream& os, CellPoint p) {
    return os << p.ToString();
}
}  // namespace RareDaros::Quillory::Game

namespace boardtest {

using namespace RareDaros::Quillory::Game;
using RareDaros::Quillory::Common::LevelData;
using Cells = std::vector<CellPoint>;

struct FakeBubble {
    int type = 0;
    int color = 0;
    bool active = false;
    CellPoint point;
    int GetBubbleType() const { return type; }
    int GetColor() const { return color; }
    bool GetActive() const { return active; }
    float collideWidth() const { return kDefaultCollideWidth; }
    CellPoint GetPoint() const { return point; }
    void SetPoint(CellPoint p) { point = p; }
};

struct FakeChain {
    int type = 0;
    CellPoint point;
    int GetChainType() const { return type; }
    bool GetIsLock() const { return IsLockChainType(type); }
    void SetPoint(CellPoint p) { point = p; }
};

// A bubble as its kind's constructor would make it: colour from the code
// (dragons carry code - 5), the active flag of the kind.
inline std::shared_ptr<FakeBubble> MakeBubble(int code) {
    auto b = std::make_shared<FakeBubble>();
    b->type = code;
    b->color = IsPlainColorType(code) ? code : IsDragonBubbleType(code) ? code - 5 : 0;
    b->active = IsActiveBubbleType(code);
    return b;
}

class TestBoard : public BubbleMapModel<FakeBubble, FakeChain> {
public:
    TestBoard() {
        BoardLayout layout;
        layout.emitPosition = {0.0f, -1400.0f, 0.0f};
        layout.floorY = -1700.0f;
        SetLayout(layout);
    }

    // Fills the board from rows of cell values (chain + bubble, as a level
    // file writes them), through InitBubbles and InitChains.
    void Draw(const LevelData::Matrix& cells, int level = 1) {
        auto data = std::make_shared<LevelData>();
        data->level = level;
        for (const auto& row : cells) {
            data->bubbleInfos.emplace_back();
            data->chainInfos.emplace_back();
            for (int d : row) {
                data->bubbleInfos.back().push_back(d % 100);
                data->chainInfos.back().push_back(d - d % 100);
            }
        }
        InitBubbles(data, data->bubbleInfos);
        InitChains(data->chainInfos);
    }
    // Puts one bubble of a code at a cell, as a shot that landed there.
    void Put(CellPoint p, int code) {
        auto b = MakeBubble(code);
        b->SetPoint(p);
        bubbles()[p] = b;
    }
    int TypeAt(int r, int c) const {
        const auto& b = bubbles().Get(r, c);
        return b ? b->type : 0;
    }

    // Recorded hooks.
    std::vector<std::pair<CellPoint, int>> placed;
    std::vector<std::shared_ptr<FakeBubble>> released;
    std::vector<std::shared_ptr<FakeChain>> releasedChains;
    std::vector<CellPoint> randomInits;
    std::vector<std::pair<CellPoint, int>> forcedColors;
    std::vector<std::vector<ge::Vector3>> shownLines;
    int refused = 0;
    int hidden = 0;
    std::vector<int> missingTemplates;  // codes CreateBubble answers with null

protected:
    BubblePtr CreateBubble(int code) override {
        if (!IsKnownBubbleType(code) || std::find(missingTemplates.begin(), missingTemplates.end(),
                                                  code) != missingTemplates.end())
            return nullptr;
        return MakeBubble(code);
    }
    void PlaceBubble(FakeBubble& b, ge::Vector3 position) override {
        placed.push_back({b.point, b.type});
        EXPECT_EQ(position, GetBubblePosition(b.point));
    }
    void ReleaseBubble(const BubblePtr& b) override { released.push_back(b); }
    void InitRandomBubble(FakeBubble& b) override {
        randomInits.push_back(b.point);
        b.color = GetLevelAllColors().empty() ? 0 : GetLevelAllColors().back();
    }
    void InitRandomBubbleColor(FakeBubble& b, int color) override {
        forcedColors.push_back({b.point, color});
        b.color = color;
    }
    ChainPtr CreateChain(int code) override {
        if (!IsKnownChainType(code))
            return nullptr;
        auto c = std::make_shared<FakeChain>();
        c->type = code;
        return c;
    }
    void PlaceChain(FakeChain&, ge::Vector3) override {}
    void ReleaseChain(const ChainPtr& c) override { releasedChains.push_back(c); }
    void HideRefusedAim() override { ++refused; }
    void HideAim() override { ++hidden; }
    void ShowAimLine(const Path& points) override { shownLines.push_back(points); }
};

// Cells of rows r0..r1 of every column: a full block of one code.
inline LevelData::Matrix Block(int rows, int code) {
    LevelData::Matrix m;
    for (int r = 0; r < rows; ++r)
        m.push_back(std::vector<int>(r % 2 ? 11 : 12, code));
    return m;
}

}  // namespace boardtest
