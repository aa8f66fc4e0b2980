/*
 * Turns a bubble code into a bubble object and, separately, into a scene node from that code's
 * pool. Static registrations fill a map of makers; InitFactoryBubbles walks the table, builds a
 * generator for each code that has a maker, then loads the templates and gives each generator its
 * copy. Until then a generator can make objects but no nodes. A node must come back through
 * ReleasePubbleEntity with the code it was requested for, as the code alone picks the pool.
 */
#include "game/board/bubble_factory.h"

#include <array>

#include "gameengine/assets/resources.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "gameengine/core/instantiate.h"
#include "gameengine/core/log.h"
#include "gameengine/core/transform.h"
#include "gameengine/tween/tween.h"

namespace RareDaros::Quillory::Game {

// ---- BubblePool

BubblePool::BubblePool(ge::GameObject* source)
    : m_source(source), m_pool([this] { return OnGet(); }, nullptr) {
    if (!source)
        throw ge::ArgumentNullException("source");
    source->SetActive(false);
}

BubblePool::BubblePool(ge::GameObject* source, int initCount) : BubblePool(source) {
    std::vector<ge::GameObject*> made;
    // All nodes are taken before the first goes back: releasing inside this loop would hand the
    // same node out again, so an initCount of 3 would make one copy instead of three.
    for (int i = 0; i < initCount; ++i)
        made.push_back(Get());
    for (ge::GameObject* node : made)
        Release(node);
}

ge::Handle<ge::GameObject> BubblePool::OnGet() {
    ge::GameObject* source = m_source.get();
    if (!source)
        throw ge::InvalidOperationException("the bubble template was destroyed");
    ge::GameObject* copy = ge::Instantiate(source, source->transform()->parent());
    // The template is inactive, and a copy starts in the same state.
    copy->SetActive(true);
    return copy;
}

ge::GameObject* BubblePool::Get() {
    ge::GameObject* source = m_source.get();
    // A released node destroyed with its parent meanwhile is skipped.
    ge::GameObject* node = nullptr;
    // Ends when a live node turns up; once the stack runs out OnGet makes a copy, or throws if the
    // template is gone.
    while (!node)
        node = m_pool.Get().get();
    node->SetActive(true);
    // Released nodes can outlive the template; they then go out with the scale and rotation they
    // had.
    if (source) {
        node->transform()->SetLocalScale(source->transform()->localScale());
        // A fallen node may have been turned by the physics.
        node->transform()->SetLocalRotation(source->transform()->localRotation());
    }
    return node;
}

void BubblePool::Release(ge::GameObject* bubble) {
    if (!bubble)
        throw ge::ArgumentNullException("bubble");
    bubble->SetActive(false);
    m_pool.Release(bubble);
}

// ---- BubbleGenerator

void BubbleGenerator::InitEntity(ge::GameObject* entity) {
    m_entity = entity;
    m_bubblePool = std::make_unique<BubblePool>(entity);
}

ge::GameObject* BubbleGenerator::GenerateBubbleEntity() {
    // Covers a template that was destroyed as well as one never given, so callers get null here
    // instead of OnGet's exception.
    if (!m_bubblePool || !m_entity)
        return nullptr;
    ge::GameObject* node = m_bubblePool->Get();
    node->transform()->SetParent(m_entity->transform()->parent(), false);
    node->transform()->SetLocalScale(
        {Bubble::NORMAL_SCALE, Bubble::NORMAL_SCALE, Bubble::NORMAL_SCALE});
    return node;
}

void BubbleGenerator::ReleaseBubbleEntity(ge::GameObject* entity) {
    if (m_bubblePool && entity)
        m_bubblePool->Release(entity);
}

// ---- BubbleKinds

namespace {
std::map<int, BubbleKinds::Maker>& KindMakers() {
    // Built on first use, so kinds registering from other source files find it ready whatever
    // order static initialisation takes.
    static std::map<int, BubbleKinds::Maker> makers;
    return makers;
}

// The size must match the list: with fewer than 31 entries written, the rest would hold code 0 and
// an empty name.
constexpr std::array<BubbleKindEntry, 31> kKindTable{{
    {1, "BlueBubble"},          {2, "PurpleBubble"},        {3, "RedBubble"},
    {4, "GreenBubble"},         {5, "YellowBubble"},        {6, "DragonBlueBubble"},
    {7, "DragonPurpleBubble"},  {8, "DragonRedBubble"},     {9, "DragonGreenBubble"},
    {10, "DragonYellowBubble"}, {11, "JiaBubble"},          {12, "JianBubble"},
    {13, "LightningBubble"},    {15, "LeftArrowBubble"},    {14, "RightArrowBubble"},
    {17, "LeftUpArrowBubble"},  {16, "RightUpArrowBubble"}, {18, "IceBubble"},
    {19, "RandomBubble"},       {20, "StoneBubble"},        {21, "SpineBubble"},
    {22, "BombBubble"},         {24, "RainbowBubble"},      {25, "FireBubble"},
    {26, "CloudBubble"},        {27, "BossBubble"},         {28, "BossBodyBubble"},
    {29, "ReboundBubble"},      {30, "ReboundBubble"},      {31, "ReboundBubble"},
    {32, "TransparentBubble"},
}};
}  // namespace

bool BubbleKinds::Add(int code, Maker maker) {
    if (!KindMakers().emplace(code, std::move(maker)).second)
        throw ge::DuplicateKeyException("bubble kind " + std::to_string(code));
    return true;
}

const BubbleKinds::Maker* BubbleKinds::Find(int code) {
    auto it = KindMakers().find(code);
    return it == KindMakers().end() ? nullptr : &it->second;
}

// ---- BubbleFactory

std::span<const BubbleKindEntry> BubbleFactory::KindTable() {
    return kKindTable;
}

ge::Routine BubbleFactory::InitFactoryBubbles() {
    // Clearing destroys the old generators with their pools, so pointers from GetGenerator do not
    // survive this step.
    m_bubbleGeneratorDict.clear();
    registered_.clear();
    for (const BubbleKindEntry& entry : kKindTable) {
        const BubbleKinds::Maker* make = BubbleKinds::Find(entry.code);
        if (!make)
            continue;
        m_bubbleGeneratorDict[entry.code] = (*make)(entry.code, std::string(entry.prefabName));
        registered_.push_back(entry.code);
    }
    co_await InitFactoryBubbles(registered_);
}

ge::Routine BubbleFactory::InitFactoryBubbles(std::vector<int> bubbleTypes) {
    struct Load {
        int code;
        std::string path;
        std::shared_ptr<ge::ResourceRequest<ge::GameObject>> request;
        bool handled = false;
    };
    std::vector<Load> loads;
    for (int code : bubbleTypes) {
        BubbleGenerator* generator = GetGenerator(code);
        if (!generator)
            continue;
        // For code 22 this gives "Prefabs/Bubble/BombBubble".
        std::string path = ge::Format(kPrefabPath, generator->GetEntityPrefabName());
        auto request = ge::Resources::LoadAsync<ge::GameObject>(path);
        loads.push_back({code, std::move(path), std::move(request)});
    }
    // Polled until it returns true. With three loads of which the first and third are done, it
    // attaches those two and returns false; a later pass skips them and attaches the second. An
    // empty list passes at once.
    auto attachDone = [this, &loads] {
        bool all = true;
        for (Load& load : loads) {
            if (load.handled)
                continue;
            if (!load.request->isDone()) {
                all = false;
                continue;
            }
            // Set before the outcome is known, so a failed template is warned about once, not on
            // every pass.
            load.handled = true;
            // Looked up again because the generators may have been rebuilt during the wait; a
            // pointer kept from the first loop could dangle.
            BubbleGenerator* generator = GetGenerator(load.code);
            const std::shared_ptr<ge::GameObject>& prefab = load.request->asset;
            if (!prefab) {
                ge::Log::Warning(
                    ge::Format("prefab is null bubbleType: {1},path: {0}", load.path, load.code));
                continue;
            }
            if (!generator)
                continue;
            ge::GameObject* copy = ge::Instantiate(prefab.get(), m_bubbleContainer.get());
            copy->transform()->SetLocalPosition(ge::Vector3::zero());
            copy->transform()->SetLocalScale(ge::Vector3::one());
            generator->InitEntity(copy);
        }
        return all;
    };
    co_await ge::WaitUntil{attachDone};
}

BubbleGenerator* BubbleFactory::GetGenerator(int bubbleType) const {
    auto it = m_bubbleGeneratorDict.find(bubbleType);
    return it == m_bubbleGeneratorDict.end() ? nullptr : it->second.get();
}

BubblePtr BubbleFactory::GenerateBubble(int bubbleType) {
    // Needs no template, so this can succeed for a code whose node request returns null.
    BubbleGenerator* generator = GetGenerator(bubbleType);
    return generator ? generator->GetBubble() : nullptr;
}

ge::GameObject* BubbleFactory::GenerateBubbleEntity(int bubbleType) {
    BubbleGenerator* generator = GetGenerator(bubbleType);
    return generator ? generator->GenerateBubbleEntity() : nullptr;
}

void BubbleFactory::ReleasePubbleEntity(int bubbleType, ge::GameObject* entity) {
    BubbleGenerator* generator = GetGenerator(bubbleType);
    if (!generator || !entity)
        return;
    // A reused node starts still.
    ge::Tween::CompleteTweensOf(entity->transform(), false);
    generator->ReleaseBubbleEntity(entity);
}

}  // namespace RareDaros::Quillory::Game
