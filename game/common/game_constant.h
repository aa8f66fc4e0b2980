#pragma once
// Game-wide constants, the three level goals and the sorting orders of the
// game's views. Names are spelled as the game spells them
// (FIRE_UNLOCKLEVLE, BOMBUBBLE_UNLOCKLEVEL, SaveDargon).

namespace RareDaros::Quillory::Common {

class GameConstant {
public:
    static constexpr int LEVEL_COUNT = 260;
    static constexpr int BANNER_AD_LEVEL = 15;
    static constexpr int INTERSTITIAL_AD_LEVEL = 15;
    static constexpr int INTERSTITIAL_AD_INTERVAL = 10;  // declared; no rule reads it
    static constexpr int LIFE_INTERVAL = 30;             // minutes
    static constexpr int GIFT_INTERVAL = 5;              // minutes
    static constexpr int SHOP_VIDEO_INTERVAL = 60;       // minutes
    static constexpr int LIMITED_PRODUCT_TIME = 24;      // hours
    static constexpr int REWARD_STARCOUNT = 20;
    static constexpr int SUPEREMIT_UNLOCKLEVEL = 10;
    static constexpr int ADD5_UNLOCKLEVEL = 20;
    static constexpr int RAINBOW_UNLOCKLEVEL = 15;
    static constexpr int FIRE_UNLOCKLEVLE = 17;
    static constexpr int LIGHTNING_UNLOCKLEVEL = 19;
    // First levels that hold each bubble kind (and the chains).
    static constexpr int RANDOMBUBBLE_UNLOCKLEVEL = 81;
    static constexpr int CHAIN_UNLOCKLEVEL = 101;
    static constexpr int SPINEBUBBLE_UNLOCKLEVEL = 41;
    static constexpr int CLOUDBUBBLE_UNLOCKLEVEL = 121;
    static constexpr int REBOUNDBUBBLE_UNLOCKLEVEL = 151;
    static constexpr int STONEBUBBLE_UNLOCKLEVEL = 21;
    static constexpr int LIGHTNINGBUBBLE_UNLOCKLEVEL = 11;
    static constexpr int BOSSBUBBLE_UNLOCKLEVEL = 1000;  // above the last level: no introduction
    static constexpr int BOMBUBBLE_UNLOCKLEVEL = 6;
    static constexpr int ICEBUBBLE_UNLOCKLEVEL = 16;
    static constexpr int ARROWBUBBLE_UNLOCKLEVEL = 31;
    static constexpr int JIABUBBLE_UNLOCKLEVEL = 56;
    static constexpr int JIANBUBBLE_UNLOCKLEVEL = 66;
    static constexpr int TRANSPARENTBUBBLE_UNLOCKLEVEL = 221;
};

// The level goal, per level in its file and in the pass-type table.
class PassType {
public:
    static constexpr int SaveDargon = 0;      // rescue the dragons
    static constexpr int ClearAllBubble = 1;  // clear the (active) bubbles
    static constexpr int KillBoss = 2;        // defeat the boss
};

class SortingOrder {
public:
    // The tutorial overlay; an item it points at is lifted to GUIDE + 1.
    static constexpr int GUIDE = 23;
    static constexpr int NormalRootUI = 10;
    static constexpr int ModalRootUI = 20;
    static constexpr int BUBBLE = 0;
};

}  // namespace RareDaros::Quillory::Common
