/*
 * Connects the board model to live scene nodes. The model calls the protected hooks to fill, empty
 * and aim; these borrow bubbles and chains from the factories, place them, and drive the markers,
 * line and glow. In the other direction GetLayout measures the nodes each time it is called and
 * returns plain numbers for the model to compute with. Nodes are held by handle and checked at
 * use, so a missing factory, view or marker turns the matching hook into a no-op or a null result.
 */
#include "game/board/bubble_map.h"

#include <cmath>

#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/game_object.h"

namespace RareDaros::Quillory::Game {

namespace {
// Two design screens below the board's top, for a drop container without a rect.
constexpr float kFallbackKillDepth = 2.0f * 1920.0f;
}  // namespace

std::shared_ptr<BubbleMap> BubbleMap::Create(ge::Transform* bubbleContainer) {
    // Checked here because the constructor uses the container at once.
    if (!bubbleContainer)
        throw ge::ArgumentNullException("bubbleContainer");
    return std::make_shared<BubbleMap>(Key{}, bubbleContainer);
}

BubbleMap::BubbleMap(Key, ge::Transform* bubbleContainer) : m_bubbleContainer(bubbleContainer) {
    // A marker that is not found leaves an empty handle, which SetShown and the Place methods pass
    // over.
    m_emitPoint = bubbleContainer->Find("EmitPoint");
    m_endPointSign = bubbleContainer->Find("EndPoint");
    m_colliderPointSign = bubbleContainer->Find("ColliderPoint");
    m_pointSign = bubbleContainer->Find("PointSign");
    SetShown(m_emitPoint, false);
    SetShown(m_endPointSign, false);
    SetShown(m_colliderPointSign, false);
}

void BubbleMap::SetShown(const ge::Handle<ge::Transform>& t, bool shown) {
    if (ge::GameObject* node = Node(t))
        node->SetActive(shown);
}

void BubbleMap::SetBubbleContent(ge::Transform* content) {
    m_bubbleContent = content;
    m_emitLocalPosition = content ? content->Find("EmitPosition") : nullptr;
}

void BubbleMap::SetEmitPointPosition(ge::Vector3 worldPosition) {
    if (ge::Transform* t = m_emitPoint.get())
        t->SetPosition(worldPosition);
}

void BubbleMap::OnEmitBubbleChange(const Bubble& bubble) {
    if (m_dotLine)
        m_dotLine->SetLineColor(bubble.GetColor());
}

std::optional<std::pair<float, float>> BubbleMap::DropEdgeWorld() const {
    auto* rect = dynamic_cast<ge::RectTransform*>(m_dropContainer.get());
    if (!rect)
        return std::nullopt;
    const auto corners = rect->GetWorldCorners();  // bottom-left, top-left, ...
    return std::pair{corners[0].y, corners[1].y - corners[0].y};
}

// Tries three sources in turn. A set value wins. Next, a drop container with its bottom edge at -5
// and a height of 2 gives -7. Without a usable rect the plane lies 3840 local units under the drop
// container, or under the bubble container if there is none: at y 5 and scale 0.01 that is 5 -
// 38.4 = -33.4.
float BubbleMap::GetKillPlaneY() const {
    if (killPlaneY_)
        return *killPlaneY_;
    if (auto edge = DropEdgeWorld(); edge && edge->second > 0.0f)
        return edge->first - edge->second;
    const ge::Transform* top = m_dropContainer ? m_dropContainer.get() : m_bubbleContainer.get();
    if (!top)
        return -kFallbackKillDepth;
    // The absolute scale keeps the plane below the node even when it is flipped vertically.
    return top->position().y - kFallbackKillDepth * std::fabs(top->lossyScale().y);
}

// ---- filling hooks

BubblePtr BubbleMap::CreateBubble(int bubbleType) {
    if (!bubbleFactory)
        return nullptr;
    // The object comes first, so a code without a kind takes no node out of a pool.
    BubblePtr bubble = bubbleFactory->GenerateBubble(bubbleType);
    if (!bubble)
        return nullptr;
    ge::GameObject* node = bubbleFactory->GenerateBubbleEntity(bubbleType);
    // A kind without its template would enter the grid without a node.
    if (!node)
        return nullptr;
    bubble->Init(node->transform());
    return bubble;
}

void BubbleMap::PlaceBubble(Bubble& bubble, ge::Vector3 position) {
    ge::Transform* node = bubble.transform();
    if (!node)
        return;
    node->SetParent(m_bubbleContainer.get(), false);
    node->SetLocalPosition(position);
}

void BubbleMap::ReleaseBubble(const BubblePtr& bubble) {
    // The type picks the pool the node returns to; a bubble without a node passes null, which the
    // factory ignores.
    if (bubble && bubbleFactory)
        bubbleFactory->ReleasePubbleEntity(bubble->GetBubbleType(), bubble->gameObject());
}

void BubbleMap::InitRandomBubble(Bubble& bubble) {
    bubble.Init(*this);
}

void BubbleMap::InitRandomBubbleColor(Bubble& bubble, int color) {
    // Kinds that do not implement IForcedColor are left untouched.
    if (auto* forced = dynamic_cast<IForcedColor*>(&bubble))
        forced->InitColor(color);
}

ChainPtr BubbleMap::CreateChain(int chainType) {
    return chainFactory ? chainFactory->GenerateChain(chainType) : nullptr;
}

void BubbleMap::PlaceChain(Chain& chain, ge::Vector3 position) {
    // The factory already parented it under the chain container.
    chain.SetLocalPosition(position);
}

void BubbleMap::ReleaseChain(const ChainPtr& chain) {
    if (chainFactory)
        chainFactory->ReleaseChain(chain);
}

void BubbleMap::OnChainsPlaced() {
    // Drawn over the bubbles and chains.
    if (ge::Transform* t = m_colliderPointSign.get())
        t->SetAsLastSibling();
    // Moved second, so the end sign comes after the collider marker among the siblings.
    if (ge::Transform* t = m_endPointSign.get())
        t->SetAsLastSibling();
}

// ---- aim hooks

void BubbleMap::ShowAimMarkers() {
    SetShown(m_colliderPointSign, true);
    SetShown(m_endPointSign, true);
}

void BubbleMap::HideRefusedAim() {
    if (m_dotLine)
        m_dotLine->Hide();
    SetShown(m_colliderPointSign, false);
    SetShown(m_endPointSign, false);
    // Unlike HideAim, a refused aim also hides the emit point, and it leaves the launcher glow as
    // it is.
    SetShown(m_emitPoint, false);
}

void BubbleMap::HideAim() {
    if (m_dotLine)
        m_dotLine->Hide();
    SetShown(m_colliderPointSign, false);
    SetShown(m_endPointSign, false);
    if (launcherGlow_)
        launcherGlow_->HideBubbleParticle();
}

void BubbleMap::ShowLauncherGlow(float zDegrees) {
    if (launcherGlow_)
        launcherGlow_->ShowBubbleParticle(zDegrees);
}

void BubbleMap::PlaceColliderMarker(ge::Vector3 position) {
    if (ge::Transform* t = m_colliderPointSign.get())
        t->SetLocalPosition(position);
}

void BubbleMap::PlaceEndMarker(ge::Vector3 position) {
    if (ge::Transform* t = m_endPointSign.get())
        t->SetLocalPosition(position);
}

void BubbleMap::PlacePointSign(ge::Vector3 position) {
    if (ge::Transform* t = m_pointSign.get())
        t->SetLocalPosition(position);
}

void BubbleMap::ShowAimLine(const Path& points) {
    if (!m_dotLine)
        return;
    // The points go in before the line is shown, so it does not appear with those of the previous
    // aim.
    m_dotLine->SetPoints(points);
    m_dotLine->Show();
}

// ---- layout

BoardLayout BubbleMap::GetLayout() const {
    // A field whose source node is missing or of the wrong type keeps BoardLayout's default.
    BoardLayout layout;
    ge::Transform* container = m_bubbleContainer.get();
    if (auto* rect = dynamic_cast<ge::RectTransform*>(container))
        layout.containerWidth = rect->rect().width;
    if (ge::Transform* emit = m_emitPoint.get())
        layout.emitPosition = emit->localPosition();
    if (auto edge = DropEdgeWorld(); edge && container) {
        // The edge has a value only when the drop container is a RectTransform, which is why this
        // cast needs no check of its own.
        auto* drop = static_cast<ge::RectTransform*>(m_dropContainer.get());
        // The whole corner is converted, not just its y, because a rotated container mixes the
        // axes.
        layout.floorY = container->InverseTransformPoint(drop->GetWorldCorners()[0]).y;
    }
    if (auto* content = dynamic_cast<ge::RectTransform*>(m_bubbleContent.get())) {
        layout.contentHeight = content->rect().height;
        layout.contentOffsetMaxY = content->offsetMax().y;
    }
    if (ge::Transform* emitPosition = m_emitLocalPosition.get())
        layout.emitLocalY = emitPosition->localPosition().y;
    return layout;
}

}  // namespace RareDaros::Quillory::Game
