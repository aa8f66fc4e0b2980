#pragma once
// The chain factory: ready chain pieces, node included, from six pools, one
// per template "Prefabs/Bubble/{name}", several codes sharing a pool:
//
//   ChainLockTwo        1000 1200 1100        (lock kinds)
//   ChainLockOne        1300 1400 1600 1500 1700 1800
//   ChainLockAngleUp    1900
//   ChainLockAngleDown  2000
//   ChainConnect        2100 2200 2300        ConnectChain
//   ChainEnd            2400 ... 2900         EndChain
//
// A pool exists when its kind's class is in the build (each registers with
// QL_CHAIN_KIND(Kind, "TemplateName")) and its template loads; a template
// that does not load is logged and its codes get no pieces. A code without
// a pool gives no piece, and releasing a piece whose code has none does
// nothing.
//
// Chain objects are pooled whole: a piece comes back with the fields its
// last user left until GenerateChain sets its code (SetChainType, which
// turns the node) and the board its cell. A piece released into a pool of
// another kind is refused with ge::SystemException ("Specified cast is not
// valid."); the factory picks the pool by the piece's own code, which maps
// to its own kind.
//
// Ownership as for bubbles (bubble_factory.h); the factory outlives the
// routine it returns. Main thread only.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "game/board/chain.h"
#include "game/board/object_pool.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/instantiate.h"
#include "gameengine/core/log.h"
#include "gameengine/core/routine.h"
#include "gameengine/core/transform.h"

namespace RareDaros::Quillory::Game {

class ChainPool {
public:
    virtual ~ChainPool() = default;
    // A piece, active, with the template's scale; null when the pool has no
    // template.
    virtual ChainPtr GetChain() = 0;
    virtual void ReleaseChain(const ChainPtr& chain) = 0;
    virtual bool HasTemplate() const = 0;
    // Pieces made, and those handed out.
    virtual int CountAll() const = 0;
    virtual int CountActive() const = 0;
};

template <class T>
class ChainPoolT final : public ChainPool {
    static_assert(std::is_base_of_v<Chain, T>);

public:
    // `source` becomes the (inactive) template.
    explicit ChainPoolT(ge::GameObject* source) : m_source(source) {
        if (source)
            source->SetActive(false);
    }
    // Loads "Prefabs/Bubble/" + prefabName at once and keeps an inactive
    // copy of it under `parent` (local position 0, scale 1) as template; a
    // missing template is logged and leaves the pool without one.
    ChainPoolT(ge::Transform* parent, const std::string& prefabName) {
        const std::string path = "Prefabs/Bubble/" + prefabName;
        std::shared_ptr<ge::GameObject> prefab = ge::Resources::Load<ge::GameObject>(path);
        if (!prefab) {
            ge::Log::Warning("chain template missing: " + path);
            return;
        }
        ge::GameObject* copy = ge::Instantiate(prefab.get(), parent);
        copy->transform()->SetLocalPosition(ge::Vector3::zero());
        copy->transform()->SetLocalScale(ge::Vector3::one());
        copy->SetActive(false);
        m_source = copy;
    }
    ChainPoolT(const ChainPoolT&) = delete;
    ChainPoolT& operator=(const ChainPoolT&) = delete;

    std::shared_ptr<T> Get() {
        ge::GameObject* source = m_source.get();
        if (!source)
            return nullptr;
        for (;;) {
            std::shared_ptr<T> chain = m_pool.Get();
            // A released piece whose node went with its parent is dropped.
            if (ge::GameObject* node = chain->gameObject()) {
                node->SetActive(true);
                chain->SetLocalScale(source->transform()->localScale());
                return chain;
            }
        }
    }
    void Release(const std::shared_ptr<T>& chain) {
        if (!chain)
            throw ge::ArgumentNullException("chain");
        if (ge::GameObject* node = chain->gameObject())
            node->SetActive(false);
        m_pool.Release(chain);
    }

    ChainPtr GetChain() override { return Get(); }
    void ReleaseChain(const ChainPtr& chain) override {
        auto typed = std::dynamic_pointer_cast<T>(chain);
        if (chain && !typed)
            throw ge::SystemException("Specified cast is not valid.");
        Release(typed);
    }
    bool HasTemplate() const override { return m_source.get() != nullptr; }
    int CountAll() const override { return m_pool.countAll(); }
    int CountActive() const override { return m_pool.countActive(); }

    ge::GameObject* source() const { return m_source.get(); }
    const ObjectPool<std::shared_ptr<T>>& pool() const { return m_pool; }

private:
    std::shared_ptr<T> OnGet() {
        ge::GameObject* source = m_source.get();
        if (!source)
            throw ge::InvalidOperationException("the chain template was destroyed");
        auto chain = std::make_shared<T>();
        ge::GameObject* copy = ge::Instantiate(source, source->transform()->parent());
        chain->Init(copy->transform());
        copy->SetActive(true);
        copy->transform()->SetLocalScale(source->transform()->localScale());
        return chain;
    }

    ge::Handle<ge::GameObject> m_source;
    ObjectPool<std::shared_ptr<T>> m_pool{[this] { return OnGet(); }, nullptr};
};

// The chain kinds of the build, by template name; filled during static
// initialisation by QL_CHAIN_KIND, read-only afterwards.
class ChainKinds {
public:
    using Maker =
        std::function<std::shared_ptr<ChainPool>(ge::Transform* parent, const std::string& name)>;

    // A name registered twice throws ge::DuplicateKeyException (at start-up).
    template <class T>
    static bool Register(std::string_view prefabName) {
        return Add(prefabName, [](ge::Transform* parent, const std::string& name) {
            return std::static_pointer_cast<ChainPool>(
                std::make_shared<ChainPoolT<T>>(parent, name));
        });
    }
    static const Maker* Find(std::string_view prefabName);

private:
    static bool Add(std::string_view prefabName, Maker maker);
};

#define QL_CHAIN_KIND_CONCAT_INNER(a, b) a##b
#define QL_CHAIN_KIND_CONCAT(a, b) QL_CHAIN_KIND_CONCAT_INNER(a, b)
#define QL_CHAIN_KIND(Kind, prefabName)                                               \
    [[maybe_unused]] static const bool QL_CHAIN_KIND_CONCAT(qlChainKind_, __LINE__) = \
        ::RareDaros::Quillory::Game::ChainKinds::Register<Kind>(prefabName)

struct ChainPoolEntry {
    std::string_view prefabName;
    // In the order they are entered; 0 ends the list.
    std::array<int, 6> codes;
};

class ChainFactory {
public:
    // The six pools in the order they are built, with their codes.
    static std::span<const ChainPoolEntry> PoolTable();

    ChainFactory() = default;
    ChainFactory(const ChainFactory&) = delete;
    ChainFactory& operator=(const ChainFactory&) = delete;

    void SetChainContainer(ge::Transform* container) { m_chainContainer = container; }
    ge::Transform* GetChainContainer() const { return m_chainContainer.get(); }

    // Builds the pools (their templates load at once) and the code table,
    // then waits one frame.
    ge::Routine InitFactoryChains();

    // A piece of the code with SetChainType(chainType) done, or null.
    ChainPtr GenerateChain(int chainType);
    // Back to the pool of the piece's current code; nothing without one.
    void ReleaseChain(const ChainPtr& chain);

    ChainPool* GetPool(int chainType) const;

private:
    ge::Handle<ge::Transform> m_chainContainer;
    std::map<int, std::shared_ptr<ChainPool>> m_chainPoolDict;
};

}  // namespace RareDaros::Quillory::Game
