#pragma once
// The coins and lives bar (widget "UserView"): the coin count, the life
// count or the infinite-life sign, and the refill countdown or the full
// sign. Its two halves open the shop on the coin or the life page.

#include <string>

#include "gameengine/canvas/button.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/game_object.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::User {

class UserView : public PirnEngine::HotFixedView {
public:
    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;

    void SetCoin(int value);
    // Below 0: infinite life.
    void SetLife(int value);
    void SetLifeFull();
    void SetLifeCountDown(const std::string& time);
    void DisableControl();
    void EnableControl();

private:
    ge::Handle<ge::Text> m_textCoin;
    ge::Handle<ge::Text> m_textLifeCount;
    ge::Handle<ge::Text> m_textLifeTime;
    ge::Handle<ge::Image> m_imageTextFull;
    ge::Handle<ge::Transform> m_tfCountFull;
    ge::Handle<ge::Button> m_btnCoin;
    ge::Handle<ge::Button> m_btnLife;
    ge::Handle<ge::Image> m_imgCoin;
    ge::Handle<ge::Image> m_imgLife;
};

}  // namespace RareDaros::Quillory::User
