#pragma once
// BubbleMap: the board of one level with its scene nodes. The model
// (bubble_map_model.h: grids, geometry, searches, aim) over the game's
// Bubble and Chain, plus what needs live nodes: the bubble container that
// defines board space, the content area, the drop and effect containers,
// the fly targets, the aim's markers, the factories that lend bubbles and
// chains, and the level's views (effects, scores, aiming line, launcher
// glow; board_views.h), any of which may be missing.
//
// Filling binds each bubble to a node of its kind from the bubble factory
// and puts it at its cell's centre under the bubble container; a code
// without a kind or template leaves its cell empty, so no bubble without a
// node enters the grid. Everything the board empties or a placement
// displaces goes back to its factory. The layout the model computes with is
// read live: the container's width, the emit point, the drop container's
// bottom edge, the content area's height and offset.
//
// Falling bubbles are lost below the kill plane (a world y; by default as
// far below the drop container's bottom edge as the drop container is high)
// so no node is kept by a bubble that never reaches "Ground".
//
// Ownership: a BubbleMap is always shared (Create); the events and falls of
// its bubbles hold it weakly. It holds the scene nodes by handle and never
// owns them; it shares its factories and views with the level. Main thread
// only.

#include <memory>
#include <optional>

#include "game/board/board_views.h"
#include "game/board/bubble.h"
#include "game/board/bubble_factory.h"
#include "game/board/bubble_map_model.h"
#include "game/board/chain.h"
#include "game/board/chain_factory.h"

namespace ge {
class RectTransform;
}

namespace RareDaros::Quillory::Game {

class BubbleMap final : public BubbleMapModel<Bubble, Chain>,
                        public std::enable_shared_from_this<BubbleMap> {
public:
    // A board over `bubbleContainer` (ge::ArgumentNullException for null):
    // combo count 1, empty grids; finds the markers "EmitPoint", "EndPoint",
    // "ColliderPoint" and "PointSign" under the container and hides the
    // first three (the point sign keeps its state).
    static std::shared_ptr<BubbleMap> Create(ge::Transform* bubbleContainer);
    ~BubbleMap() override = default;

    // ---- collaborators, set by the level
    std::shared_ptr<IBubbleEffectController> bubbleEffectController;
    std::shared_ptr<IBubbleScoreController> bubbleScoreController;
    std::shared_ptr<ChainFactory> chainFactory;
    std::shared_ptr<BubbleFactory> bubbleFactory;

    // ---- nodes
    ge::Transform* GetBubbleContainer() const { return m_bubbleContainer.get(); }
    // The content area; its child "EmitPosition" is the launcher's place.
    void SetBubbleContent(ge::Transform* content);
    ge::Transform* GetBubbleContent() const { return m_bubbleContent.get(); }
    void SetDropContainer(ge::Transform* container) { m_dropContainer = container; }
    ge::Transform* GetDropContainer() const { return m_dropContainer.get(); }
    void SetEffectContainer(ge::Transform* container) { m_effectContainer = container; }
    ge::Transform* GetEffectContainer() const { return m_effectContainer.get(); }
    // Where rescued dragons fly.
    void SetFlyEndPosition(ge::Transform* target) { m_dragonFlyEndPosition = target; }
    ge::Transform* GetFlyEndPosition() const { return m_dragonFlyEndPosition.get(); }
    void SetStarEndPosition(ge::Transform* target) { m_starFlyEndPosition = target; }
    ge::Transform* GetStarEndPosition() const { return m_starFlyEndPosition.get(); }
    // The markers (null when the container lacks them).
    ge::GameObject* GetEmitPoint() const { return Node(m_emitPoint); }
    ge::GameObject* GetEndPointSign() const { return Node(m_endPointSign); }
    ge::GameObject* GetColliderPointSign() const { return Node(m_colliderPointSign); }
    ge::GameObject* GetPointSign() const { return Node(m_pointSign); }
    // Moves the emit point to a world position.
    void SetEmitPointPosition(ge::Vector3 worldPosition);
    // The launcher's container, where shot-change tokens fly; none set: the
    // content area's "EmitPosition".
    void SetEmitContianer(ge::Transform* container) { m_emitContainer = container; }
    ge::Transform* GetEmitContianer() const {
        return m_emitContainer ? m_emitContainer.get() : m_emitLocalPosition.get();
    }

    // ---- views
    void SetAimLine(std::shared_ptr<IAimLine> line) { m_dotLine = std::move(line); }
    const std::shared_ptr<IAimLine>& GetAimLine() const { return m_dotLine; }
    void SetLauncherGlow(std::shared_ptr<ILauncherGlow> glow) { launcherGlow_ = std::move(glow); }
    const std::shared_ptr<ILauncherGlow>& GetLauncherGlow() const { return launcherGlow_; }
    // The aiming line takes the loaded bubble's colour.
    void OnEmitBubbleChange(const Bubble& bubble);

    // ---- falls
    // The world y below which a falling bubble is lost; none set: the default above.
    void SetKillPlaneY(std::optional<float> worldY) { killPlaneY_ = worldY; }
    float GetKillPlaneY() const;

protected:
    BubblePtr CreateBubble(int bubbleType) override;
    void PlaceBubble(Bubble& bubble, ge::Vector3 position) override;
    void ReleaseBubble(const BubblePtr& bubble) override;
    void InitRandomBubble(Bubble& bubble) override;
    void InitRandomBubbleColor(Bubble& bubble, int color) override;
    ChainPtr CreateChain(int chainType) override;
    void PlaceChain(Chain& chain, ge::Vector3 position) override;
    void ReleaseChain(const ChainPtr& chain) override;
    void OnChainsPlaced() override;

    void ShowAimMarkers() override;
    void HideRefusedAim() override;
    void HideAim() override;
    void ShowLauncherGlow(float zDegrees) override;
    void PlaceColliderMarker(ge::Vector3 position) override;
    void PlaceEndMarker(ge::Vector3 position) override;
    void PlacePointSign(ge::Vector3 position) override;
    void ShowAimLine(const Path& points) override;

    BoardLayout GetLayout() const override;

private:
    struct Key {
        explicit Key() = default;
    };

public:
    BubbleMap(Key, ge::Transform* bubbleContainer);

private:
    static ge::GameObject* Node(const ge::Handle<ge::Transform>& t) {
        return t ? t->gameObject() : nullptr;
    }
    static void SetShown(const ge::Handle<ge::Transform>& t, bool shown);
    // The drop container's bottom edge and height, in world space, when it is a rect.
    std::optional<std::pair<float, float>> DropEdgeWorld() const;

    ge::Handle<ge::Transform> m_bubbleContent;
    ge::Handle<ge::Transform> m_bubbleContainer;
    ge::Handle<ge::Transform> m_dropContainer;
    ge::Handle<ge::Transform> m_effectContainer;
    std::shared_ptr<IAimLine> m_dotLine;
    std::shared_ptr<ILauncherGlow> launcherGlow_;
    ge::Handle<ge::Transform> m_endPointSign;
    ge::Handle<ge::Transform> m_colliderPointSign;
    ge::Handle<ge::Transform> m_pointSign;
    ge::Handle<ge::Transform> m_dragonFlyEndPosition;
    ge::Handle<ge::Transform> m_starFlyEndPosition;
    ge::Handle<ge::Transform> m_emitPoint;
    ge::Handle<ge::Transform> m_emitLocalPosition;
    ge::Handle<ge::Transform> m_emitContainer;
    std::optional<float> killPlaneY_;
};

}  // namespace RareDaros::Quillory::Game
