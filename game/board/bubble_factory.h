#pragma once
// The bubble factory: a new bubble object of the right kind for a code, and
// scene nodes for it from one pool per code, copied from the kind's template
// "Prefabs/Bubble/{name}".
//
// Kinds. The factory's table lists the 31 bubble codes in the order they are
// registered, with their template names (the kind's class name; the three
// mirror kinds share "ReboundBubble" and keep three pools). A code gets a
// generator when its kind's class is in the build: each kind's source
// registers itself with QL_BUBBLE_KIND(Kind, code). Codes without a kind (0,
// 23, 33 and above, and kinds not written yet) have no generator: no
// bubble, no node, and releasing does nothing.
//
// Ownership: the factory owns its generators, their pools and the template
// copies; a pool owns the released nodes on its stack (they stay in the
// scene, inactive); a node handed out belongs to whoever holds it until it
// is released. A released node keeps its parent, position, scale and
// physics state; the next hand-out reactivates it, gives it the template's
// scale and rotation, and the holder places it. Bubble objects are never
// pooled.
//
// The factory outlives the loading routines it returns. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "game/board/bubble.h"
#include "game/board/object_pool.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/routine.h"

namespace RareDaros::Quillory::Game {

// The nodes of one kind: copies of its template, which is kept inactive.
class BubblePool {
public:
    explicit BubblePool(ge::GameObject* source);
    // The same, with `initCount` nodes made and released at once.
    BubblePool(ge::GameObject* source, int initCount);
    BubblePool(const BubblePool&) = delete;
    BubblePool& operator=(const BubblePool&) = delete;

    // A node, active, with the template's local scale and rotation; a new
    // copy (under the template's parent) when none is released.
    ge::GameObject* Get();
    // Deactivates the node and puts it on the stack (a node already there
    // is refused with the pool's error line).
    void Release(ge::GameObject* bubble);
    ge::GameObject* GetBubble() { return Get(); }
    void ReleaseBubble(ge::GameObject* bubble) { Release(bubble); }

    ge::GameObject* source() const { return m_source.get(); }
    const ObjectPool<ge::Handle<ge::GameObject>>& pool() const { return m_pool; }

private:
    ge::Handle<ge::GameObject> OnGet();

    ge::Handle<ge::GameObject> m_source;
    ObjectPool<ge::Handle<ge::GameObject>> m_pool;
};

// One per bubble code: makes the kind's objects and hands out its nodes.
class BubbleGenerator {
public:
    BubbleGenerator(int bubbleType, std::string prefabName)
        : m_bubbleType(bubbleType), prefabName_(std::move(prefabName)) {}
    virtual ~BubbleGenerator() = default;
    BubbleGenerator(const BubbleGenerator&) = delete;
    BubbleGenerator& operator=(const BubbleGenerator&) = delete;

    // A new object of the kind, without a node.
    virtual BubblePtr GetBubble() = 0;
    const std::string& GetEntityPrefabName() const { return prefabName_; }
    int bubbleType() const { return m_bubbleType; }

    // Keeps the template copy and makes the kind's pool from it.
    void InitEntity(ge::GameObject* entity);
    // A node from the pool under the template's parent, scaled 1.04; null
    // before a template is given.
    ge::GameObject* GenerateBubbleEntity();
    void ReleaseBubbleEntity(ge::GameObject* entity);

    BubblePool* pool() const { return m_bubblePool.get(); }
    ge::GameObject* entity() const { return m_entity.get(); }

private:
    int m_bubbleType;
    std::string prefabName_;
    std::unique_ptr<BubblePool> m_bubblePool;
    ge::Handle<ge::GameObject> m_entity;
};

template <class T>
class BubbleGeneratorT final : public BubbleGenerator {
    static_assert(std::is_base_of_v<Bubble, T>);

public:
    using BubbleGenerator::BubbleGenerator;
    std::shared_ptr<T> Get() {
        auto bubble = std::make_shared<T>();
        if constexpr (kKeepsBaseFireEnd<T>)
            bubble->SetHasFireEnd(false);
        return bubble;
    }
    BubblePtr GetBubble() override { return Get(); }
};

// The bubble kinds of the build, by code; filled during static
// initialisation by QL_BUBBLE_KIND, read-only afterwards.
class BubbleKinds {
public:
    using Maker = std::function<std::unique_ptr<BubbleGenerator>(int code, std::string prefabName)>;

    // Registers kind T for `code`; a code registered twice throws
    // ge::DuplicateKeyException (at start-up).
    template <class T>
    static bool Register(int code) {
        return Add(code, [](int c, std::string name) -> std::unique_ptr<BubbleGenerator> {
            return std::make_unique<BubbleGeneratorT<T>>(c, std::move(name));
        });
    }
    // The maker of the code's kind, or null.
    static const Maker* Find(int code);

private:
    static bool Add(int code, Maker maker);
};

#define QL_BUBBLE_KIND_CONCAT_INNER(a, b) a##b
#define QL_BUBBLE_KIND_CONCAT(a, b) QL_BUBBLE_KIND_CONCAT_INNER(a, b)
#define QL_BUBBLE_KIND(Kind, code)                                                      \
    [[maybe_unused]] static const bool QL_BUBBLE_KIND_CONCAT(qlBubbleKind_, __LINE__) = \
        ::RareDaros::Quillory::Game::BubbleKinds::Register<Kind>(code)

struct BubbleKindEntry {
    int code;
    std::string_view prefabName;
};

class BubbleFactory {
public:
    // "Prefabs/Bubble/{0}".
    static constexpr std::string_view kPrefabPath = "Prefabs/Bubble/{0}";
    // The 31 codes in registration order with their template names.
    static std::span<const BubbleKindEntry> KindTable();

    BubbleFactory() = default;
    BubbleFactory(const BubbleFactory&) = delete;
    BubbleFactory& operator=(const BubbleFactory&) = delete;

    // Where template copies and new nodes live (the board's bubble container).
    void SetBubbleContainer(ge::Transform* container) { m_bubbleContainer = container; }
    ge::Transform* GetBubbleContainer() const { return m_bubbleContainer.get(); }

    // Registers a generator for every code of the table whose kind exists
    // (the table rebuilt; earlier templates and nodes are left where they
    // are), then loads their templates (below) and ends when all are loaded.
    ge::Routine InitFactoryBubbles();
    // Loads the templates of the given codes, all in the background at
    // once, testing once per frame; done ones are attached in list order. A
    // template that does not load logs "prefab is null bubbleType: {1},path:
    // {0}" and leaves its code without nodes.
    ge::Routine InitFactoryBubbles(std::vector<int> bubbleTypes);

    // A new bubble of the code's kind without a node, or null.
    BubblePtr GenerateBubble(int bubbleType);
    // A node for the code: active, under the bubble container, local scale
    // 1.04; null without a generator or a loaded template.
    ge::GameObject* GenerateBubbleEntity(int bubbleType);
    // Completes the node's tweens (without their callbacks) and gives it
    // back to the code's pool; nothing for a code without generator.
    void ReleasePubbleEntity(int bubbleType, ge::GameObject* entity);

    BubbleGenerator* GetGenerator(int bubbleType) const;

private:
    ge::Handle<ge::Transform> m_bubbleContainer;
    std::map<int, std::unique_ptr<BubbleGenerator>> m_bubbleGeneratorDict;
    std::vector<int> registered_;  // codes in registration order
};

}  // namespace RareDaros::Quillory::Game
