#pragma once
// The module "Turntable": the free prize wheel. A rewarded video of the
// "gift" slot draws one of eight slots by fixed percentages (a seedable
// ge::Random), credits the prize to the profile at once, starts the
// five-minute gate between wheel videos, spins onto the slot and shows the
// prize (a coin or heart flight, or the booster popup); the wheel then
// sleeps itself. While the gate runs the time left replaces the video
// button.
//
// UI input is blocked once at the draw and released exactly once on every
// prize path: for the box when its popup is up (it needs taps), else when
// the flight ends, and at a sleep that comes first.

#include <array>
#include <memory>
#include <vector>

#include "framework/modules/module.h"
#include "game/common/ad_merger.h"
#include "gameengine/core/object.h"
#include "gameengine/core/random.h"
#include "net/plugin/net_hotfixed_object.h"
#include "screens/turntable/turntable_view.h"

namespace RareDaros::Quillory::Turntable {

struct TableData {
    GiftType giftType;
    int count;
};

class TurntableModule : public ge::Object,
                        public PirnEngine::NetHotfixedObject,
                        public PirnEngine::IModule {
public:
    static constexpr const char* kModuleName = "Turntable";
    static constexpr const char* kWidgetName = "TurntableView";
    static constexpr const char* kVideoSlot = "gift";

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

    // The draws of the slot and the booster; tests seed them.
    static ge::Random& random();

    void OnGiftAdCallback(bool isSuccess);

private:
    void SetMode();
    void OnVideoConfirm();
    void OnReconnect();
    void OnTurnEnd(int index);
    void OnVideoGiftCount(int64_t leftTime);
    void BlockInput();
    void ReleaseInput();

    std::unique_ptr<TurntableView> m_turntableView;
    std::vector<TableData> m_tableDatas;
    std::vector<float> m_probabilitys;
    ItemType m_itemType = ItemType::Lightning;
    std::shared_ptr<Common::AdsVideo> m_video;
    std::vector<ge::Connection> m_connections;
    bool m_inputBlocked = false;
};

}  // namespace RareDaros::Quillory::Turntable
