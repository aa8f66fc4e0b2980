/*
 * Keeps a bubble whose colour is drawn again after a shot, with its picture following the match
 * colour. The constructor gives a first colour, Init with a node collects the pictures, and Init
 * with the board draws from the level's colours. OnFireEnd changes m_color at once but leaves
 * ShowColor to the event's action, so the two differ until it plays.
 */
#include "game/board/random_bubble.h"

#include <string>
#include <vector>

#include "game/board/bubble_factory.h"
#include "game/board/bubble_map.h"
#include "game/common/game_types.h"

namespace RareDaros::Quillory::Game {

QL_BUBBLE_KIND(RandomBubble, BubbleType::BUBBLE_RANDOM);

// One generator serves all constructors, which have no board to ask; later draws use the board's
// own.
ge::Random& RandomBubble::ColorRandom() {
    static ge::Random random;
    return random;
}

RandomBubble::RandomBubble() {
    m_bubbleType = BubbleType::BUBBLE_RANDOM;
    m_isActive = true;
    // The upper bound is excluded, so this gives 1 to 5.
    m_color = ColorRandom().Range(1, 6);
}

void RandomBubble::Init(ge::Transform* transform) {
    ColorBubble::Init(transform);
    m_colors.clear();
    m_currentColor = nullptr;
    shownColor_ = 0;
    if (!transform)
        return;
    for (int color : {1, 5, 2, 3, 4}) {
        ge::Transform* picture = transform->Find("Body/Color" + std::to_string(color));
        if (!picture)
            continue;
        // Every picture found is hidden first, so only the one ShowColor picks can be visible.
        picture->gameObject()->SetActive(false);
        m_colors[color] = picture;
    }
    ShowColor(m_color);
}

void RandomBubble::ShowColor(int color) {
    if (ge::Transform* current = m_currentColor.get())
        current->gameObject()->SetActive(false);
    m_currentColor = nullptr;
    shownColor_ = 0;
    auto it = m_colors.find(color);
    // A colour without a picture leaves the bubble showing none, with shownColor_ at 0.
    if (it == m_colors.end() || !it->second)
        return;
    it->second->gameObject()->SetActive(true);
    m_currentColor = it->second.get();
    shownColor_ = color;
}

void RandomBubble::Init(BubbleMap& map) {
    const std::vector<int>& colors = map.GetLevelAllColors();
    if (colors.empty())
        return;
    // With three colours the index is 0, 1 or 2. An empty list keeps the constructor's colour.
    InitColor(colors[map.random().Range(0, static_cast<int>(colors.size()))]);
}

void RandomBubble::InitColor(int color) {
    m_color = color;
    ShowColor(color);
}

BubbleEventPtr RandomBubble::OnFireEnd(BubbleMap& map) {
    const std::vector<int>& colors = map.GetLevelAllColors();
    if (HasLeftGrid() || colors.empty())
        return nullptr;
    const int color = colors[map.random().Range(0, static_cast<int>(colors.size()))];
    // The board matches with the new colour from now on; the picture follows.
    m_color = color;
    auto event = std::make_shared<BubbleEvent>();
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    auto self = std::static_pointer_cast<RandomBubble>(shared_from_this());
    event->action = [self, weakMap, color] {
        // Holds the colour drawn for this event, so a later draw cannot change what this swap
        // shows.
        ge::Action<> swap = [self, color] { self->ShowColor(color); };
        auto map = weakMap.lock();
        if (map && map->bubbleEffectController)
            map->bubbleEffectController->PlayEffect(false, EffectType::WHYW,
                                                    self->NodeWorldPosition(), std::move(swap));
        else
            swap();
    };
    return event;
}

}  // namespace RareDaros::Quillory::Game
