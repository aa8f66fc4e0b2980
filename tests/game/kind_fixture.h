#pragma once
// A live board with the shipped templates for the kind tests, an effect
// recorder that keeps mid-point callbacks and shot-change tokens until the
// test lets them run, and the resolvers' two ways of handling events: the
// logic breadth first, and the actions in play order.

#include <deque>
#include <string>
#include <vector>

#include "game/common/game_types.h"
#include "scene_fixture.h"

namespace kindtest {

using namespace scenetest;

class KindEffects final : public IBubbleEffectController {
public:
    struct Played {
        bool isStatic;
        int type;
        ge::Vector3 position;
        ge::Quaternion rotation;
    };
    struct Token {
        int type;
        ge::Vector3 from, to;
        ge::Action<> end;
    };
    void PlayEffect(bool isStatic, int type, ge::Vector3 position, ge::Quaternion r) override {
        played.push_back({isStatic, type, position, r});
    }
    void PlayEffect(bool isStatic, int type, ge::Vector3 from, ge::Vector3,
                    ge::Action<> end) override {
        played.push_back({isStatic, type, from, ge::Quaternion::identity()});
        if (end)
            end();
    }
    void PlayEffect(bool isStatic, int type, ge::Vector3 position, ge::Action<> mid) override {
        played.push_back({isStatic, type, position, ge::Quaternion::identity()});
        mids.push_back(std::move(mid));
    }
    void PlayEffect(ge::Transform*, int type, ge::Vector3 position, ge::Quaternion r) override {
        played.push_back({false, type, position, r});
    }
    void PlayCombo(bool, int, ge::Vector3) override {}
    void PlayDropEffect(bool, int, ge::Vector3) override {}
    void PlayEmitBubbleAddOrDelEffect(int type, ge::Vector3 from, ge::Vector3 to,
                                      ge::Action<> end) override {
        tokens.push_back({type, from, to, std::move(end)});
    }
    std::vector<int> Types() const {
        std::vector<int> t;
        for (const Played& p : played)
            t.push_back(p.type);
        return t;
    }
    void RunMids() {
        for (auto& m : std::exchange(mids, {}))
            m();
    }
    std::vector<Played> played;
    std::vector<ge::Action<>> mids;
    std::vector<Token> tokens;
};

class KindScene : public BoardScene {
protected:
    void SetUp() override {
        LoadFactories();
        map->bubbleEffectController = kindEffects;
    }
    // The logic of an event and of all it reaches, breadth first.
    static void RunLogic(const BubbleEventPtr& first) {
        std::deque<BubbleEventPtr> queue{first};
        while (!queue.empty()) {
            BubbleEventPtr e = queue.front();
            queue.pop_front();
            if (!e)
                continue;
            e->ExcuteNext();
            for (const BubbleEventPtr& n : e->nextEvents)
                queue.push_back(n);
        }
    }
    // Every action, each event before its next events.
    static void Play(const BubbleEventPtr& e) {
        if (!e)
            return;
        if (e->action)
            e->action();
        for (const BubbleEventPtr& n : e->nextEvents)
            Play(n);
    }
    void Reset() {
        map->ReleaseAllBubbles();
        map->ReleaseAllChains();
        kindEffects->played.clear();
        kindEffects->mids.clear();
        kindEffects->tokens.clear();
        audio.sounds.clear();
        posted.clear();
    }
    int Count(int type) const {
        int n = 0;
        for (auto& p : posted)
            n += p.first == type;
        return n;
    }
    int TypeAt(int r, int c) const {
        BubblePtr b = At(r, c);
        return b ? b->GetBubbleType() : 0;
    }
    std::shared_ptr<KindEffects> kindEffects = std::make_shared<KindEffects>();
};

// A row of `n` cells (12 on even rows, 11 on odd ones) of one code.
inline std::vector<int> Row(int r, int code = 0) {
    return std::vector<int>(r % 2 ? 11 : 12, code);
}

}  // namespace kindtest
