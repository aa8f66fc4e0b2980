#pragma once
// The fly-effects overlay (widget "UIEffectView"): five coins at
// "Content/Coin0".."Content/Coin4" and one heart at "Content/Life", moved in
// the local space of "Content". A flight shows one reward going to its
// counter whatever the amount; its end closes the overlay first and then
// runs the poster's callback, so a poster closing its own panel there never
// sees the overlay left open.

#include <array>

#include "gameengine/core/delegate.h"
#include "gameengine/core/math.h"
#include "gameengine/core/object.h"
#include "gameengine/core/random.h"
#include "gameengine/core/transform.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::UIEffect {

class UIEffectView : public PirnEngine::HotFixedView {
public:
    static constexpr int kCoinCount = 5;
    // How far each coin starts from the start position, each way on x and y.
    static constexpr float kScatter = 50.0f;

    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;

    void ShowCoinEffect(ge::Vector3 startLocalPosition, ge::Vector3 endLocalPosition,
                        ge::Action<> endCallback);
    void ShowLifeEffect(ge::Vector3 startLocalPosition, ge::Vector3 endLocalPosition,
                        ge::Action<> endCallback);

    // The scatter's draws; tests seed it.
    ge::Random& random() { return m_random; }

private:
    void End(const ge::Action<>& endCallback);

    ge::Handle<ge::Transform> m_effectLife;
    std::array<ge::Handle<ge::Transform>, kCoinCount> m_effectCoins;
    ge::Random m_random;
};

}  // namespace RareDaros::Quillory::UIEffect
