/*
 * Fills the bubble and chain grids from the level matrices, empties them again, and answers
 * questions about what the board holds and how far it is scrolled. InitBubbles comes before
 * InitChains, because it stores the levelData that the chain checks and log messages take their
 * level number from. Most row calculations rest on m_currentMaxRow, which InitBubbles sets from
 * the matrix height and RecaculateMaxRow brings up to date from the bubbles present.
 */
#pragma once
// BubbleMapModel: filling, emptying, counts and the scroll geometry.
// Included by bubble_map_model.h only.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>

#include "gameengine/core/log.h"

namespace RareDaros::Quillory::Game {

// Uses the stored levelData for the level number, or 0 when none is set. InitBubbles calls
// CheckFitsGrid directly instead, since its new data is not stored yet at that point.
template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::CheckedFill(const Common::LevelData::Matrix& matrix,
                                                  std::string_view what) const {
    Common::LevelData::CheckFitsGrid(levelData ? levelData->level : 0, matrix, what);
}

template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::LogMissingPiece(std::string_view what, int code, int row,
                                                      int col) const {
    ge::Log::Error("level " + std::to_string(levelData ? levelData->level : 0) + " cell (" +
                   std::to_string(row) + ", " + std::to_string(col) + "): no " + std::string(what) +
                   " for code " + std::to_string(code));
}

// Puting the same bubble into its cell again does not release it, and a null bubble empties the
// cell. The bubble's own point and screen position are not touched, so callers set these
// themselves.
template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::PutBubble(CellPoint p, const BubblePtr& bubble) {
    BubblePtr& cell = m_bubbles[p];
    // A bubble left under a new one would stay on screen outside the grid.
    if (cell && cell != bubble)
        ReleaseBubble(cell);
    cell = bubble;
}

// Builds the board in two passes: first all bubbles are created and placed, then the random ones
// are initialised, when m_levelAllColors is complete. A zero code leaves its cell as it was, so
// bubbles of an earlier board have to be released beforehand.
template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::InitBubbles(std::shared_ptr<Common::LevelData> data,
                                                  const Common::LevelData::Matrix& bubbleInfos) {
    Common::LevelData::CheckFitsGrid(data ? data->level : 0, bubbleInfos, "the bubble matrix");
    levelData = std::move(data);
    m_leftDragonBubbleCount = 0;
    m_levelAllColors.clear();
    // Taken from the height of the matrix, so trailing rows without bubbles count as well. An
    // empty matrix gives -1.
    m_currentMaxRow = static_cast<int>(bubbleInfos.size()) - 1;
    if (bubbleInfos.empty())
        return;

    for (int r = 0; r < static_cast<int>(bubbleInfos.size()); ++r) {
        const auto& row = bubbleInfos[r];
        for (int c = 0; c < static_cast<int>(row.size()); ++c) {
            const int code = row[c];
            if (code == 0)
                continue;
            BubblePtr bubble = CreateBubble(code);
            if (!bubble) {
                // The level file asks for something the build cannot show.
                LogMissingPiece("bubble", code, r, c);
                continue;
            }
            const CellPoint p{r, c};
            PutBubble(p, bubble);
            // Collects each plain colour once, in the order in which it first appears in the
            // matrix. Codes that produced no bubble never get this far and are not counted.
            if (IsPlainColorType(code) &&
                std::find(m_levelAllColors.begin(), m_levelAllColors.end(), code) ==
                    m_levelAllColors.end())
                m_levelAllColors.push_back(code);
            else if (IsDragonBubbleType(code))
                ++m_leftDragonBubbleCount;
            bubble->SetPoint(p);
            PlaceBubble(*bubble, GetBubblePosition(p));
            // A boss fills the cells around it with body bubbles. Neighbours already filled are
            // replaced at once, while those still to come in the scan can be replaced by their own
            // nonzero code.
            if (code == BubbleType::BUBBLE_BOSS) {
                for (const auto& n : GetNeighbours(p)) {
                    BubblePtr body = CreateBubble(BubbleType::BUBBLE_BOSSBODY);
                    if (!body)
                        continue;
                    PutBubble(n.point, body);
                    body->SetPoint(n.point);
                    PlaceBubble(*body, GetBubblePosition(n.point));
                }
            }
        }
    }

    const int level = levelData ? levelData->level : 0;
    for (int r = 0; r < static_cast<int>(bubbleInfos.size()); ++r) {
        for (int c = 0; c < static_cast<int>(bubbleInfos[r].size()); ++c) {
            const BubblePtr& bubble = m_bubbles(r, c);
            if (!bubble || bubble->GetBubbleType() != BubbleType::BUBBLE_RANDOM)
                continue;
            InitRandomBubble(*bubble);
            // The first random bubbles players meet are made blue.
            if (level == 81 && r == 13 && (c == 4 || c == 6))
                InitRandomBubbleColor(*bubble, BubbleType::BUBBLE_BLUE);
        }
    }
}

// Unlike in InitBubbles, a zero code or a failed creation clears the cell and releases its old
// chain. Cells outside the matrix keep theirs. OnChainsPlaced runs once, after the last cell.
template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::InitChains(const Common::LevelData::Matrix& chainInfos) {
    CheckedFill(chainInfos, "the chain matrix");
    for (int r = 0; r < static_cast<int>(chainInfos.size()); ++r) {
        for (int c = 0; c < static_cast<int>(chainInfos[r].size()); ++c) {
            ChainPtr chain = chainInfos[r][c] != 0 ? CreateChain(chainInfos[r][c]) : nullptr;
            if (!chain && chainInfos[r][c] != 0)
                LogMissingPiece("chain", chainInfos[r][c], r, c);
            ChainPtr& cell = m_chains(r, c);
            if (cell && cell != chain)
                ReleaseChain(cell);
            cell = chain;
            if (chain) {
                chain->SetPoint({r, c});
                PlaceChain(*chain, GetBubblePosition(r, c));
            }
        }
    }
    OnChainsPlaced();
}

template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::ReleaseAllBubbles() {
    for (int c = 0; c < kGridColumns; ++c) {
        for (int r = 0; r < kGridRows; ++r) {
            // The cell is emptied before the release, so code that runs during ReleaseBubble
            // already finds it free. The explicit null does not rely on what a move leaves behind.
            BubblePtr bubble = std::move(m_bubbles(r, c));
            m_bubbles(r, c) = nullptr;
            if (bubble)
                ReleaseBubble(bubble);
        }
    }
}

template <BoardBubble TBubble, BoardChain TChain>
void BubbleMapModel<TBubble, TChain>::ReleaseAllChains() {
    for (int c = 0; c < kGridColumns; ++c) {
        for (int r = 0; r < kGridRows; ++r) {
            ChainPtr chain = std::move(m_chains(r, c));
            m_chains(r, c) = nullptr;
            if (chain)
                ReleaseChain(chain);
        }
    }
}

// Counts how many rows fit between the top of the view and a line seven row steps above the emit
// point, then subtracts that from the lowest row. With 23 rows fitting and m_currentMaxRow at 30
// the result is 7; at 10 it is limited to 0.
template <BoardBubble TBubble, BoardChain TChain>
int BubbleMapModel<TBubble, TChain>::GetMinVisibleRow() const {
    const BoardLayout l = GetLayout();
    constexpr float P = kBubbleDivider;
    const float rows =
        (l.contentHeight * 0.5f - l.emitLocalY - l.contentOffsetMaxY + P * -7.0f) / P;
    // Truncation toward zero; a content area of absurd size must not overflow the cast.
    const int n = static_cast<int>(std::clamp(rows, -1.0e6f, 1.0e6f));
    return std::max(0, m_currentMaxRow - n);
}

// Places the container at the top of the view while the rows fit, and higher once they do not, so
// the lowest rows keep their distance from the emit point. With W = 10, P = 9 and 20 rows, b is
// 248; a content height of 400 and an emit height of -20 leave 220, so y becomes 228 instead of
// 200.
template <BoardBubble TBubble, BoardChain TChain>
ge::Vector3 BubbleMapModel<TBubble, TChain>::GetBubbleContainerPosition(int rowCount) const {
    const BoardLayout l = GetLayout();
    constexpr float W = kBubbleWidth, P = kBubbleDivider;
    const float b = W * 0.5f + P * static_cast<float>(rowCount) + P * 7.0f;
    if (l.contentHeight * 0.5f - l.emitLocalY < b)
        return {0.0f, b + l.emitLocalY, 0.0f};
    return {0.0f, l.contentHeight * 0.5f, 0.0f};
}

template <BoardBubble TBubble, BoardChain TChain>
std::optional<CellPoint> BubbleMapModel<TBubble, TChain>::GetRandomDownPoint() {
    // Each column once, in a random order whose first pick is uniform over
    // 0-10, instead of redrawing forever when no column offers a cell.
    std::array<int, kGridColumns - 1> columns;
    std::iota(columns.begin(), columns.end(), 0);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        // Swaps a random column from the part not yet used into place i, so no column is tried
        // twice. The array leaves out the last grid column.
        std::swap(columns[i], columns[random_.Range(i, static_cast<int>(columns.size()))]);
        const int a = columns[i];
        // Here c is the row and a the column. The scan goes from one row below the lowest up to
        // five above it and takes an empty cell in row 0 or directly under a bubble. With the
        // lowest row at 8 and a column filled down to row 5, rows 9 to 7 are passed over and row 6
        // is returned.
        for (int c = m_currentMaxRow + 1; c >= m_currentMaxRow - 5 && c >= 0; --c) {
            if (c >= kGridRows)
                continue;
            if (m_bubbles(c, a))
                continue;
            if (c == 0 || m_bubbles(c - 1, a))
                return CellPoint{c, a};
        }
    }
    return std::nullopt;
}

// Starts one row below the stored value, since a bubble may have been added there; one placed
// lower still would not be found. An empty board returns 0 and leaves m_currentMaxRow as it was.
template <BoardBubble TBubble, BoardChain TChain>
int BubbleMapModel<TBubble, TChain>::RecaculateMaxRow() {
    for (int r = std::min(m_currentMaxRow + 1, kGridRows - 1); r >= 0; --r) {
        for (int c = 0; c < kGridColumns; ++c) {
            if (m_bubbles(r, c)) {
                m_currentMaxRow = r;
                return r;
            }
        }
    }
    return 0;
}

// Counts every occupied cell, including boss bodies and inactive bubbles. GetActiveBubbleCount is
// the one that asks the bubble itself.
template <BoardBubble TBubble, BoardChain TChain>
int BubbleMapModel<TBubble, TChain>::GetLeftBubbleCount() const {
    int n = 0;
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c)
            n += m_bubbles(r, c) ? 1 : 0;
    return n;
}

template <BoardBubble TBubble, BoardChain TChain>
int BubbleMapModel<TBubble, TChain>::GetActiveBubbleCount() const {
    int n = 0;
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c)
            if (const BubblePtr& b = m_bubbles(r, c); b && b->GetActive())
                ++n;
    return n;
}

template <BoardBubble TBubble, BoardChain TChain>
bool BubbleMapModel<TBubble, TChain>::HasActiveBubble() const {
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c)
            if (const BubblePtr& b = m_bubbles(r, c); b && b->GetActive())
                return true;
    return false;
}

// Body bubbles have a type of their own, so a boss counts once however many cells it covers.
template <BoardBubble TBubble, BoardChain TChain>
int BubbleMapModel<TBubble, TChain>::GetBossBubbleCount() const {
    int n = 0;
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c)
            if (const BubblePtr& b = m_bubbles(r, c);
                b && b->GetBubbleType() == BubbleType::BUBBLE_BOSS)
                ++n;
    return n;
}

template <BoardBubble TBubble, BoardChain TChain>
bool BubbleMapModel<TBubble, TChain>::HasBossBubble() const {
    return GetBossBubbleCount() > 0;
}

// Reads the colours from the bubbles on the board now, whereas m_levelAllColors keeps those of the
// level matrix. Each colour appears once, in the order found going column by column.
template <BoardBubble TBubble, BoardChain TChain>
std::vector<int> BubbleMapModel<TBubble, TChain>::GetAllBubbleColors() const {
    std::vector<int> colors;
    for (int c = 0; c < kGridColumns; ++c) {
        for (int r = 0; r < kGridRows; ++r) {
            const BubblePtr& b = m_bubbles(r, c);
            if (!b || !IsColorBubbleType(b->GetBubbleType()))
                continue;
            const int color = b->GetColor();
            if (std::find(colors.begin(), colors.end(), color) == colors.end())
                colors.push_back(color);
        }
    }
    return colors;
}

}  // namespace RareDaros::Quillory::Game
