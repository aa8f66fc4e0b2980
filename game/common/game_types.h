#pragma once
// The game's integer vocabulary of the board: bubble codes, chain codes and
// the codes of the pooled board effects. Level files store these numbers
// (a cell's two low decimal digits are its bubble code, the hundreds and
// thousands its chain code), the board keeps them in its grids, and code
// uses the values directly. No behaviour lives here.

namespace RareDaros::Quillory::Game {

class BubbleType {
public:
    static constexpr int BUBBLE_BLUE = 1;
    static constexpr int BUBBLE_PURPLE = 2;
    static constexpr int BUBBLE_RED = 3;
    static constexpr int BUBBLE_GREEN = 4;
    static constexpr int BUBBLE_YELLOW = 5;
    static constexpr int BUBBLE_DRAGON_BLUE = 6;
    static constexpr int BUBBLE_DRAGON_PURPLE = 7;
    static constexpr int BUBBLE_DRAGON_RED = 8;
    static constexpr int BUBBLE_DRAGON_GREEN = 9;
    static constexpr int BUBBLE_DRAGON_YELLOW = 10;
    static constexpr int BUBBLE_JIA_RED = 11;
    static constexpr int BUBBLE_JIAN_PURPLE = 12;
    static constexpr int BUBBLE_LIGHTNING = 13;
    static constexpr int BUBBLE_JIANTOU_RIGHT = 14;
    static constexpr int BUBBLE_JIANTOU_LEFT = 15;
    static constexpr int BUBBLE_JIANTOU_RIGHTUP = 16;
    static constexpr int BUBBLE_JIANTOU_LEFTUP = 17;
    static constexpr int BUBBLE_ICE = 18;
    static constexpr int BUBBLE_RANDOM = 19;
    static constexpr int BUBBLE_STONE = 20;
    static constexpr int BUBBLE_SPINE = 21;
    static constexpr int BUBBLE_BOMB = 22;
    // There is no code 23.
    static constexpr int BUBBLE_RAINBOW = 24;
    static constexpr int BUBBLE_FIRE = 25;
    static constexpr int BUBBLE_CLOUD = 26;
    static constexpr int BUBBLE_BOSS = 27;
    static constexpr int BUBBLE_BOSSBODY = 28;
    static constexpr int BUBBLE_REBOUND_H = 29;
    static constexpr int BUBBLE_REBOUND_LU = 30;
    static constexpr int BUBBLE_REBOUND_RU = 31;
    static constexpr int BUBBLE_TRANSPARENT = 32;
};

class ChainType {
public:
    // Locks on the bubble of their cell.
    static constexpr int LOCK_LEFT_RIGHT_TWO = 1000;
    static constexpr int LOCK_LEFTUP_RIGHTDOWN_TWO = 1100;
    static constexpr int LOCK_LEFTDOWN_RIGHTUP_TWO = 1200;
    static constexpr int LOCK_LEFT_ONE = 1300;
    static constexpr int LOCK_RIGHT_ONE = 1400;
    static constexpr int LOCK_LEFT_UP_ONE = 1500;
    static constexpr int LOCK_RIGHT_UP_ONE = 1600;
    static constexpr int LOCK_LEFT_DOWN_ONE = 1700;
    static constexpr int LOCK_RIGHT_DOWN_ONE = 1800;
    static constexpr int LOCK_LEFTUP_RIGHTUP_TWO = 1900;
    static constexpr int LOCK_LEFTDOWN_RIGHTDOWN_TWO = 2000;
    // Connector pieces.
    static constexpr int CHAIN_MID_LEFT_RIGHT = 2100;
    static constexpr int CHAIN_MID_LEFTUP = 2200;
    static constexpr int CHAIN_MID_RIGHTUP = 2300;
    // Chain ends.
    static constexpr int CHAIN_END_RIGHT = 2400;
    static constexpr int CHAIN_END_LEFT = 2500;
    static constexpr int CHAIN_END_LEFT_UP = 2600;
    static constexpr int CHAIN_END_RIGHT_UP = 2700;
    static constexpr int CHAIN_END_LEFT_DOWN = 2800;
    static constexpr int CHAIN_END_RIGHT_DOWN = 2900;
};

// Codes of the pooled board effects, each bound to the effect container's
// child of the same name ("Dragon" for DragonFly). No effect has 2 or 5.
class EffectType {
public:
    static constexpr int AddDesBubbleBurst = -1;
    static constexpr int Baokai = 0;
    static constexpr int bkbk = 1;
    static constexpr int HPXXS = 3;
    static constexpr int JTAnim = 4;
    static constexpr int lizi0 = 6;
    static constexpr int CWCX_texiao = 7;
    static constexpr int LXBZ = 8;
    static constexpr int SLBZ_W = 9;
    static constexpr int WHYW = 10;
    static constexpr int QBZ = 11;
    static constexpr int DragonFly = 12;
    static constexpr int Qks = 13;
    static constexpr int CQ_dh = 14;
    static constexpr int DL_yan = 15;
    static constexpr int Fxbz = 16;
    static constexpr int ZAQ_dh = 17;
    static constexpr int Add2 = 18;
    static constexpr int Del2 = 19;
    static constexpr int Cloud = 20;
    static constexpr int Rebound = 21;
};

}  // namespace RareDaros::Quillory::Game
