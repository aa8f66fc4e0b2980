#pragma once
// The small item objects of the shop pages, each made over its item's
// transform with paths relative to it. The numbers on the coin and life
// items come from the templates; only the booster costs are written (by
// the page's SetCost).

#include <string>

#include "gameengine/canvas/button.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/game_object.h"

namespace RareDaros::Quillory::Shop {

class CoinItem {
public:
    explicit CoinItem(ge::Transform* transform);
    void SetCoinItemInfo(int coinCount, int maxHeartTime, int spendCount);

private:
    ge::Handle<ge::Text> m_textCoinCount;
    ge::Handle<ge::Text> m_textMaxHeartTime;  // none on packs without infinite life
    ge::Handle<ge::Text> m_textSpendCount;
};

class LifeItem {
public:
    explicit LifeItem(ge::Transform* transform);
    void SetLifeItemInfo(int spendCount);

private:
    ge::Handle<ge::Text> m_textSpendCount;
};

class PropItem {
public:
    explicit PropItem(ge::Transform* transform);
    void SetPropItemInfo(int propCount, int spendCount);

private:
    ge::Handle<ge::Text> m_textPropCount;
    ge::Handle<ge::Text> m_textSpendCount;
};

// The free coin video: the live button, or the grey one with the time
// left while the video's hour is not over.
class AdItem {
public:
    explicit AdItem(ge::Transform* transform);
    void SetEnable(bool enable);
    void SetHasAd(bool hasAd);
    void SetTime(const std::string& time);
    ge::Button* btnAd() const { return btnAd_.get(); }

private:
    ge::Handle<ge::Transform> m_tfButtonGray;
    ge::Handle<ge::Transform> m_tfButtonNoraml;
    ge::Handle<ge::Button> btnAd_;
    ge::Handle<ge::Text> m_textTime;
    ge::Handle<ge::Transform> m_tfAdSign;
};

}  // namespace RareDaros::Quillory::Shop
