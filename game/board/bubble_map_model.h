#pragma once
// BubbleMapModel<TBubble, TChain>: the board model of one level without its
// scene nodes: the two 100 x 12 grids, the cell geometry, filling from a
// level's matrices, the counts and colour sets the goals and the next-colour
// choice read, the map-event registry, the searches that decide a shot
// (same-colour groups, unsupported bubbles, rings, colour lists), the aim
// path with its wall and mirror rebounds, and the landing cell.
//
// The board's BubbleMap derives from it with the game's Bubble and Chain
// (see board_pieces.h for what they must offer) and overrides the protected
// hooks: the filling hooks bind nodes from the factories and hand them back
// to their pools; the aim hooks move the markers, the dotted line and the
// launcher glow; GetLayout() reads the live sizes and positions of the
// level's nodes. The model never touches a node: a bubble in the grid sits
// at its cell's centre, so the model takes positions from cells.
//
// Ownership: the grids hold shared bubbles and chains; the factories lend
// them and the hooks give them back. The bubble reactions change cells
// through bubbles() and chains() directly.
//
// Units: board space (the bubble container's local space, y up), W =
// kBubbleWidth per cell. Main thread only; nothing here is guarded.
//
// Safe forms kept beyond the plain rules (each noted where it applies):
// rows beyond 99 are absent to every walk; a matrix that does not fit the
// grid is refused before any cell changes; a bubble or chain displaced by a
// placement goes back through the release hook; GetRandomDownPoint tries
// each column once; a landing cell is never one that holds a bubble; line
// crossings and reflections never divide by zero.

#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "game/board/board_geometry.h"
#include "game/board/board_grid.h"
#include "game/board/board_pieces.h"
#include "game/board/collide_info.h"
#include "game/board/map_event.h"
#include "game/common/level_data.h"
#include "gameengine/core/math.h"
#include "gameengine/core/random.h"

namespace RareDaros::Quillory::Game {

// Sizes and positions of the level's nodes, in board space unless said.
struct BoardLayout {
    // Width w of the bubble container's rectangle.
    float containerWidth = kDefaultContainerWidth;
    // The emit point's local position: where every aim starts.
    ge::Vector3 emitPosition;
    // Height f of the drop container's bottom edge: the floor of downward paths.
    float floorY = -2000.0f;
    // The content area: its rectangle's height H, the y e of the
    // "EmitPosition" node's local position and the y o of its upper offset
    // (offsetMax), all in the content area's own units.
    float contentHeight = 1920.0f;
    float emitLocalY = 0.0f;
    float contentOffsetMaxY = 0.0f;
};

// A same-colour group: ring k holds the cells found in step k of the walk.
struct EqualGroup {
    std::vector<std::vector<CellPoint>> rings;
    int count = 0;
    // The same cells as one list, in the order they were found.
    std::vector<CellPoint> equalBubblePoints;
};

template <BoardBubble TBubble, BoardChain TChain>
class BubbleMapModel {
public:
    using BubblePtr = std::shared_ptr<TBubble>;
    using ChainPtr = std::shared_ptr<TChain>;
    using BubbleGrid = Grid<BubblePtr>;
    using ChainGrid = Grid<ChainPtr>;
    using Rings = std::vector<std::vector<CellPoint>>;
    using Path = std::vector<ge::Vector3>;

    // The cell a shot that leaves through the floor is given.
    static constexpr CellPoint kNoHitPoint{98, 6};
    // Segments of one aim path before it is given up.
    static constexpr int kMaxTouchCount = 20;

    // Combo counter read by the score formulas: 1 when made; the level and
    // the shot resolvers set it.
    int comboCount = 1;
    // The current level's table (its goal and number).
    std::shared_ptr<Common::LevelData> levelData;

    BubbleMapModel() = default;
    virtual ~BubbleMapModel() = default;
    BubbleMapModel(const BubbleMapModel&) = delete;
    BubbleMapModel& operator=(const BubbleMapModel&) = delete;

    // ---- grids and state
    BubbleGrid& bubbles() { return m_bubbles; }
    const BubbleGrid& bubbles() const { return m_bubbles; }
    ChainGrid& chains() { return m_chains; }
    const ChainGrid& chains() const { return m_chains; }
    int GetCurrentMaxRow() const { return m_currentMaxRow; }
    // The distinct plain colours of the level's matrix, in first appearance.
    std::vector<int>& GetLevelAllColors() { return m_levelAllColors; }
    int GetLeftDragonPubbleCount() const { return m_leftDragonBubbleCount; }
    void OnDragonBubbleSave() { --m_leftDragonBubbleCount; }
    void SetBubbleEventCount(int count) { m_bubbleEventCount = count; }
    int GetBubbleEventCount() const { return m_bubbleEventCount; }
    void AddBubbleEventCount() { ++m_bubbleEventCount; }
    void DelBubbleEventCount() { --m_bubbleEventCount; }
    // The draws of GetRandomDownPoint; seed it for a fixed sequence.
    ge::Random& random() { return random_; }

    // Layout used when GetLayout() is not overridden.
    void SetLayout(const BoardLayout& layout) { layout_ = layout; }

    // ---- map events
    void RegisterMapEvent(int type, MapEventHandler handler) {
        m_mapEvent.Register(type, std::move(handler));
    }
    void UnRegisterMapEvent(int type) { m_mapEvent.UnRegister(type); }
    void PostMapEvent(int type, const std::shared_ptr<MapEvent>& mapEvent = nullptr) const {
        m_mapEvent.Post(type, mapEvent);
    }

    // ---- filling and emptying
    // Fills the bubble grid from a matrix of bubble codes (rows from the top,
    // every entry used); keeps the level's table. A boss (27) gets a body
    // bubble (28) in each neighbouring cell. Random bubbles (19) get their
    // board initialisation once all is placed; on level 81 those at (13, 4)
    // and (13, 6) are made blue. A matrix that does not fit the grid throws
    // ge::ContentException naming the level before any cell changes.
    void InitBubbles(std::shared_ptr<Common::LevelData> data,
                     const Common::LevelData::Matrix& bubbleInfos);
    // Fills the chain grid from a matrix of chain codes; every listed cell
    // is set, emptied where the code gives no chain.
    void InitChains(const Common::LevelData::Matrix& chainInfos);
    // Empty the grids column by column, handing everything back.
    void ReleaseAllBubbles();
    void ReleaseAllChains();

    // ---- geometry (board space)
    ge::Vector3 GetBubblePosition(int row, int col) const {
        return Game::GetBubblePosition(row, col, GetLayout().containerWidth);
    }
    ge::Vector3 GetBubblePosition(CellPoint p) const { return GetBubblePosition(p.x, p.y); }
    ge::Vector3 GetLeftBoundPosition(int row) const {
        return Game::GetLeftBoundPosition(row, GetLayout().containerWidth);
    }
    ge::Vector3 GetRightBoundPosition(int row) const {
        return Game::GetRightBoundPosition(row, GetLayout().containerWidth);
    }
    float GetBoundPositionY(int row) const { return Game::GetBoundPositionY(row); }
    CellPoint GetPointAtPosition(ge::Vector2 position) const {
        return GetNearestCell(position, GetLayout().containerWidth);
    }
    ge::Vector3 GetEmitPosition() const { return GetLayout().emitPosition; }
    // The neighbours of a cell in the fixed order.
    std::vector<CellPoint> GetSurroundPoints(CellPoint point) const {
        return Game::GetSurroundPoints(point);
    }
    // The topmost row shown on screen, never negative.
    int GetMinVisibleRow() const;
    // Where the container scrolls so that `rowCount` sits seven pitches above
    // the launcher (a short field stays pinned to the top).
    ge::Vector3 GetBubbleContainerPosition(int rowCount) const;
    // A free cell just under the bubbles for a bubble the boss throws. Tries
    // each column 0-10 once, in random order; none when no column offers one.
    std::optional<CellPoint> GetRandomDownPoint();

    // ---- counts
    // The lowest row holding a bubble, scanning up from one row below the
    // last result; 0 (the field unchanged) on an empty board.
    int RecaculateMaxRow();
    int GetLeftBubbleCount() const;
    int GetActiveBubbleCount() const;
    bool HasActiveBubble() const;
    int GetBossBubbleCount() const;
    bool HasBossBubble() const;
    // The distinct colours of the colour bubbles, column by column.
    std::vector<int> GetAllBubbleColors() const;

    // ---- matching, falling, rings (cells in the order found)
    static bool IsEqual(const TBubble& x, const TBubble& y) { return x.GetColor() == y.GetColor(); }
    // The group of the seed cell's colour, breadth first from the seed.
    EqualGroup GetEqualBubblePointsWithLength(CellPoint point) const;
    // The group of `color` reached from a cell (which need not hold a
    // bubble and is not part of it): ring 0 is made of its neighbours.
    EqualGroup GetEqualBubblePointsWithLength(CellPoint point, int color) const;
    // The same-colour group, depth first.
    std::vector<CellPoint> GetEqualBubblePoints(CellPoint point) const;
    void GetEqualBubbles(CellPoint point, const TBubble& bubble,
                         std::vector<CellPoint>& points) const;
    // One list: the occupied cells of rows 0 to the lowest row + 1 that no
    // component holds (row 0 or a cloud holds one; a component of clouds
    // only is held by nothing).
    Rings CalculateSuspendBubbles() const;
    // `length` rings of cells around a point, occupied or not (ring 1 holds
    // the point itself; a ring excludes only itself and the ring before).
    Rings GetSurroundPointsWithCircle(CellPoint point, int length) const;
    // `length` rings of occupied cells without a chain around a point.
    Rings GetSurroundPointsWithLength(CellPoint point, int length) const;
    // Colours of the groups of two or more that a shot can reach from below
    // in the lowest rows, once per cell of each group.
    std::vector<int> GetCanClearBubbleColors(int rowCount) const;
    // The colour of every colour bubble of the lowest rows (repeats kept).
    std::vector<int> GetVisibleBubbleColors(int rowCount) const;

    // ---- the aim
    // Recomputes the path, landing cell, markers, line and launcher glow for
    // a touch in board space.
    void OnCalcalateFinalPoint(ge::Vector3 touchPosition);
    // Hides the line, the hit and landing markers and the launcher glow.
    void EndCalcalateFinalPoint() { HideAim(); }
    bool CanHandle() const { return m_linePositions && !m_linePositions->empty(); }
    // The path followed by the landing position; empties the stored path.
    Path GetMovePathPositions();
    Path GetFireMovePathPositions() { return GetMovePathPositions(); }
    void ClearMovePathPositions() {
        if (m_linePositions)
            m_linePositions->clear();
    }
    CellPoint GetFinalPoint() const { return m_finalPoint; }
    ge::Vector3 GetFinalPosition() const { return m_finalPosition; }
    // The stored path (none before the first aim).
    const std::optional<Path>& GetLinePositions() const { return m_linePositions; }
    void SetCurrentBubbleFire(bool isFire) { m_isCurrentBubbleFire = isFire; }
    bool IsCurrentBubbleFire() const { return m_isCurrentBubbleFire; }
    // Recompute the stored path for a fire shot (through everything but
    // mirrors, up to the topmost visible row) or through transparent
    // bubbles, then hide the aim. A stored path of fewer than two points is
    // refused with a logged error.
    void OnCalcalateFireBubbleFinalPoint() { Recalculate(m_calculateFire); }
    void OnCalcalateBubbleFinalPointWithTransparent() { Recalculate(m_calculateTransparent); }
    // Every bubble the fire shot passes (touch width W), rows from the
    // lowest up to the topmost visible one.
    std::vector<CollideInfo> GetFirePathColliderPoints(std::span<const ge::Vector3> path) const;
    // Every bubble a shot passes (touch width 0.6 W), rows from the lowest up to `minRow`.
    std::vector<CollideInfo> GetTransparentPathColliderPoints(
        int minRow, std::span<const ge::Vector3> path) const;

    // ---- aim steps and searches (public for the shot code and tests)
    // One segment from E towards D with slope s; continues until the path
    // ends or is given up.
    void OnTouchCaculate(bool isStartEmitPoint, ge::Vector3 emitPosition, ge::Vector3 polarPosition,
                         float slope, Path& linePoints);
    // The bubble the first segment hits, scanning rows rowMax..rowMin and
    // columns 5-11 (s > 0) or 7-0; its cell in colliderPoint, (0, 0) and
    // null for none.
    BubblePtr GetFirstColliderBubble(float slope, ge::Vector2 lp1, ge::Vector2 lp2, int rowMax,
                                     int rowMin, CellPoint& colliderPoint) const;
    // The bubble a later segment hits: the hit nearest to lp1.
    BubblePtr GetFirstColliderBubbleNew(ge::Vector2 lp1, ge::Vector2 lp2,
                                        CellPoint& colliderPoint) const;
    BubblePtr GetFirstColliderBubbleNewDownToUp(ge::Vector2 lp1, ge::Vector2 lp2,
                                                CellPoint& colliderPoint) const;
    BubblePtr GetFirstColliderBubbleNewUpToDown(ge::Vector2 lp1, ge::Vector2 lp2,
                                                CellPoint& colliderPoint) const;
    BubblePtr GetFirstColliderBubbleWithBound(float slope, ge::Vector2 lp1, ge::Vector2 lp2,
                                              int rowMax, int rowMin,
                                              CellPoint& colliderPoint) const;
    // The free neighbours of a hit cell, facing the ray and within W/2 of its line.
    std::vector<CellPoint> GetPossiableConnectPoint(ge::Vector2 lp1, ge::Vector2 lp2,
                                                    CellPoint point) const;
    // The landing cell beside a hit: the farthest qualifying free neighbour
    // no farther from lp1 than the hit; (0, 0) when none qualifies.
    CellPoint GetRoundNearestPoint(ge::Vector2 lp1, ge::Vector2 lp2, CellPoint point) const;
    // The row-0 landing cell of a ray that hits nothing; (0, 0) when none.
    CellPoint GetTopNearestPoint(ge::Vector2 lp1, ge::Vector2 lp2, float slope) const;

    // ---- mirrors
    // A mirror's faces, stretched over the mirrors of its kind along its row
    // or diagonal (up to 12 cells each way, across gaps).
    ReboundLines GetReboundLine(const TBubble& collideBubble) const;
    // False when the bubble is null or not a mirror; otherwise reflects the
    // segment off it, continues the path and returns true.
    bool CheckReboundBubble(const BubblePtr& colliderBubble, ge::Vector3 emitPosition,
                            ge::Vector3 polarPosition, Path& linePoints);

protected:
    // ---- filling hooks: the bubble side's nodes and pools
    // A new bubble of the code bound to a node of its kind, or null (no kind,
    // no template). The model sets its cell and calls PlaceBubble.
    virtual BubblePtr CreateBubble(int bubbleType) = 0;
    // Parent the bubble's node under the bubble container at `position`.
    virtual void PlaceBubble(TBubble& bubble, ge::Vector3 position) = 0;
    // Hand a bubble's node back to its pool (emptying, or a displaced bubble).
    virtual void ReleaseBubble(const BubblePtr& bubble) = 0;
    // The random bubble's board initialisation (it picks a level colour),
    // and the forced colour of level 81.
    virtual void InitRandomBubble(TBubble& bubble) = 0;
    virtual void InitRandomBubbleColor(TBubble& bubble, int color) = 0;
    virtual ChainPtr CreateChain(int chainType) = 0;
    virtual void PlaceChain(TChain& chain, ge::Vector3 position) = 0;
    virtual void ReleaseChain(const ChainPtr& chain) = 0;
    // After the chains are placed: draw the hit and landing markers last.
    virtual void OnChainsPlaced() {}

    // ---- aim hooks: what the aim shows (positions in board space)
    virtual void ShowAimMarkers() {}  // the hit and landing markers on
    // A refused aim: line, hit, landing and emit point markers off.
    virtual void HideRefusedAim() {}
    // The end of an aim: line, hit and landing markers and the glow off.
    virtual void HideAim() {}
    // The launcher glow turned about the view axis.
    virtual void ShowLauncherGlow(float zDegrees) { (void)zDegrees; }
    virtual void PlaceColliderMarker(ge::Vector3 position) { (void)position; }
    virtual void PlaceEndMarker(ge::Vector3 position) { (void)position; }
    virtual void PlacePointSign(ge::Vector3 position) { (void)position; }
    // Set the dotted line's points and show it.
    virtual void ShowAimLine(const Path& points) { (void)points; }

    // The live layout; the stored one unless overridden.
    virtual BoardLayout GetLayout() const { return layout_; }

private:
    void PutBubble(CellPoint p, const BubblePtr& bubble);
    void CheckedFill(const Common::LevelData::Matrix& matrix, std::string_view what) const;
    // A level cell whose code gives no piece (no kind, or no template).
    void LogMissingPiece(std::string_view what, int code, int row, int col) const;
    bool PassesChainTest(CellPoint p) const {
        const ChainPtr& c = m_chains.Get(p);
        return !c || c->GetIsLock();
    }
    bool HasChain(CellPoint p) const { return m_chains.Get(p) != nullptr; }
    // A neighbour joins a same-colour walk: it holds a bubble of `color` and
    // no chain other than a lock.
    bool JoinsGroup(int index, int color) const {
        const BubblePtr& b = m_bubbles.AtIndex(index);
        if (!b || b->GetColor() != color)
            return false;
        const ChainPtr& c = m_chains.AtIndex(index);
        return !c || c->GetIsLock();
    }

    // Aim internals.
    void OnTouchCaculateUp(bool isStartEmitPoint, ge::Vector3 e, ge::Vector3 d, float s,
                           Path& path);
    void OnTouchCaculateDown(ge::Vector3 e, ge::Vector3 d, float s, Path& path);
    const BubblePtr& SearchCandidate(int row, int col) const;
    bool IsLandingFree(CellPoint p) const;
    bool HasPossiableConnectPoint(ge::Vector2 lp1, ge::Vector2 lp2, CellPoint point) const;
    bool Touches(const TBubble& b, ge::Vector2 centre, ge::Vector2 lp1, ge::Vector2 lp2) const {
        return GetDistance(centre, lp1, lp2) <= b.collideWidth();
    }
    BubblePtr SearchLater(ge::Vector2 lp1, ge::Vector2 lp2, bool upward,
                          CellPoint& colliderPoint) const;
    std::optional<CellPoint> LandingBeside(ge::Vector2 lp1, ge::Vector2 lp2, CellPoint hit) const;
    std::optional<CellPoint> LandingAtTop(ge::Vector2 lp1, ge::Vector2 lp2, float s) const;
    void Finish(ge::Vector3 e, ge::Vector3 end, Path& path, ge::Vector3 landingPosition,
                std::optional<CellPoint> landing);
    void FinishAfterHit(ge::Vector3 e, ge::Vector3 d, CellPoint hit, CellPoint landing, Path& path);
    void FinishHit(CellPoint cell, ge::Vector3 e, ge::Vector3 d, Path& path);
    void GiveUp(ge::Vector3 e, Path& path);
    std::optional<CellPoint> NearestFreeCell(ge::Vector2 target) const;
    void Recalculate(bool& mode);
    std::vector<CollideInfo> PathColliderPoints(int minRow, float touchWidth,
                                                std::span<const ge::Vector3> path) const;

    BubbleGrid m_bubbles;
    ChainGrid m_chains;
    MapEventRegistry m_mapEvent;
    BoardLayout layout_;
    ge::Random random_;
    int m_leftDragonBubbleCount = 0;
    int m_currentMaxRow = 0;
    std::vector<int> m_levelAllColors;
    int m_bubbleEventCount = 0;

    CellPoint m_finalPoint;
    ge::Vector3 m_finalPosition;
    std::optional<Path> m_linePositions;
    int m_touchCount = 0;
    // Where the latest reflection of the path under construction set off.
    std::optional<ge::Vector2> m_reflectedAt;
    bool m_calculateFire = false;
    bool m_calculateTransparent = false;
    bool m_isCurrentBubbleFire = false;
};

}  // namespace RareDaros::Quillory::Game

#include "game/board/bubble_map_aim_impl.h"
#include "game/board/bubble_map_fill_impl.h"
#include "game/board/bubble_map_match_impl.h"
#include "game/board/bubble_map_rebound_impl.h"
