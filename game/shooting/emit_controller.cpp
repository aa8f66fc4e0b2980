/*
 * Keeps the launcher's stock of bubbles: counts the shots, fills, shifts and empties the slots,
 * and shows the changes through the view. A level starts with InitLevel, which installs the
 * chooser and queues the preset bubbles, then InitEmitBubble, which fills the slots once the
 * appear effect ends. From then on Fire empties slot 1, and PrepareNextBubble moves the rest up
 * and refills, taking from the queue before asking the chooser. The board is held only weakly,
 * from the last call that passed it in.
 */
#include "game/shooting/emit_controller.h"

#include <algorithm>
#include <string>

#include "game/board/bubble_map.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"
#include "gameengine/tween/shortcuts.h"
#include "gameengine/tween/tween.h"

namespace RareDaros::Quillory::Game {

namespace {
// The view gives codes 1 to 5 a colour of their own and a glow, so a higher value here needs
// GetColor and ShowBubbleLight changed as well.
constexpr int kMaxPlainColor = 5;
}

EmitController::EmitController(ge::Transform* transform)
    : m_emitContainer(transform), self_(std::make_shared<EmitController*>(this)) {
    if (!transform)
        throw ge::ArgumentNullException("transform");
    m_controllerView = std::make_unique<EmitControllerView>(transform);
    m_controllerView->OnChangeEmitBubble = ge::Bind(this, &EmitController::OnChangeEmitBubble);
}

EmitController::~EmitController() {
    // Dropped first, so a tween or effect callback that runs from here on finds an expired pointer
    // and leaves the controller alone.
    self_.reset();
    if (m_controllerView)
        m_controllerView->OnChangeEmitBubble = nullptr;
}

// ---- making, placing, moving

BubblePtr EmitController::MakeBubble(int bubbleType) {
    if (!m_bubbleFactory)
        return nullptr;
    BubblePtr bubble = m_bubbleFactory->GenerateBubble(bubbleType);
    if (!bubble)
        return nullptr;
    ge::GameObject* node = m_bubbleFactory->GenerateBubbleEntity(bubbleType);
    if (!node)
        return nullptr;
    // Ties the bubble to its node before it is handed out, since placing, moving and releasing all
    // reach the node through the bubble.
    bubble->Init(node->transform());
    bubble->SetEmitBubble(true);
    return bubble;
}

// Accepts null, so callers can pass std::exchange(slot, nullptr) without checking, and the slot is
// already empty when the node goes back.
void EmitController::ReleaseBubble(const BubblePtr& bubble) {
    if (!bubble || !m_bubbleFactory)
        return;
    if (ge::GameObject* node = bubble->gameObject())
        m_bubbleFactory->ReleasePubbleEntity(bubble->GetBubbleType(), node);
}

BubblePtr EmitController::GenerateNextBubble(int color) {
    // A waiting bubble wins over the colour asked for: with a 4 waiting and color 2, the 4 is
    // returned. Its node was switched off when it was queued or parked.
    if (!m_bubbleQueue.empty()) {
        BubblePtr bubble = m_bubbleQueue.front();
        m_bubbleQueue.pop_front();
        if (ge::GameObject* node = bubble->gameObject())
            node->SetActive(true);
        return bubble;
    }
    return MakeBubble(color);
}

ge::Transform* EmitController::Marker(Slot slot) const {
    switch (slot) {
        case kSlot1:
            return m_controllerView->emitPoint();
        case kSlot2:
            return m_controllerView->preparePoint();
        default:
            return m_controllerView->thirdPoint();
    }
}

void EmitController::Place(const BubblePtr& bubble, Slot slot) {
    ge::Transform* node = bubble ? bubble->transform() : nullptr;
    ge::Transform* marker = Marker(slot);
    if (!node || !marker)
        return;
    ge::Tween::KillTweensOf(node);
    // Position and scale below are local to the launcher, so the parent is set first. MoveTo does
    // not set it and relies on every slot bubble having come through here.
    node->SetParent(m_emitContainer.get(), true);
    node->SetLocalPosition(marker->localPosition());
    const float scale = slot == kSlot1 ? Bubble::NORMAL_SCALE : PrepareEmitScale;
    node->SetLocalScale({scale, scale, scale});
    if (slot == kSlot1)
        m_controllerView->ShowBubbleLight(bubble->GetBubbleType());
}

void EmitController::MoveTo(const BubblePtr& bubble, Slot slot, float duration,
                            bool glowOnArrival) {
    ge::Transform* node = bubble ? bubble->transform() : nullptr;
    ge::Transform* marker = Marker(slot);
    if (!node || !marker)
        return;
    // A node still on its way from an earlier call takes the new way from
    // where it is.
    ge::Tween::KillTweensOf(node);
    const float scale = slot == kSlot1 ? Bubble::NORMAL_SCALE : PrepareEmitScale;
    ge::DOScale(node, scale, duration);
    ge::Tween move = ge::DOLocalMove(node, marker->localPosition(), duration);
    // The tween may outlive the controller and the bubble, so it owns neither; both are locked
    // again on arrival.
    if (slot == kSlot1 && glowOnArrival) {
        std::weak_ptr<EmitController*> self = self_;
        std::weak_ptr<Bubble> moved = bubble;
        move.OnComplete([self, moved] {
            auto alive = self.lock();
            BubblePtr b = moved.lock();
            // Only the bubble that is still the next shot lights the glow.
            if (alive && b && (*alive)->m_currentEmitBubble == b)
                (*alive)->m_controllerView->ShowBubbleLight(b->GetBubbleType());
        });
    }
}

// Keeps the bubble, unlike ReleaseBubble, and hides its node until GenerateNextBubble takes it
// out. It joins the back of the queue, so preset bubbles still waiting come out before it.
void EmitController::Park(const BubblePtr& bubble) {
    if (!bubble)
        return;
    if (ge::Transform* node = bubble->transform()) {
        ge::Tween::KillTweensOf(node);
        node->gameObject()->SetActive(false);
    }
    m_bubbleQueue.push_back(bubble);
}

int EmitController::ChooserColor(const Bubble* current, const Bubble* prepare) {
    std::shared_ptr<BubbleMap> map = m_bubbleMap.lock();
    // Without a chooser or a living board a random plain colour is used, so the slot can still be
    // filled.
    if (!m_emitAdapter || !map)
        return random_.Range(1, kMaxPlainColor + 1);
    return m_emitAdapter->GetNextColor(*map, current, prepare);
}

// The 0 is only a filler: GenerateNextBubble does not read the colour while the queue holds a
// bubble.
BubblePtr EmitController::NextForSlot(const Bubble* current, const Bubble* prepare) {
    // Waiting bubbles come first whatever the chooser would say, so it is
    // not asked (and draws nothing) while any wait.
    if (!m_bubbleQueue.empty())
        return GenerateNextBubble(0);
    return GenerateNextBubble(ChooserColor(current, prepare));
}

// Every slot the shots left need and that holds nothing gets the chooser's
// colour, so the game never reads an empty slot.
void EmitController::FillEmptySlots() {
    // Filling from slot 1 to slot 3 turns the queue's order into the shooting order and lets the
    // chooser see the slots filled before. With 2 shots left, empty slots and 4, 2, 5 waiting, 4
    // goes to slot 1, 2 to slot 2, and 5 keeps waiting.
    if (m_leftCount > 0 && !m_currentEmitBubble) {
        m_currentEmitBubble = NextForSlot(nullptr, m_prepareEmitBubble.get());
        Place(m_currentEmitBubble, kSlot1);
    }
    if (m_leftCount > 1 && !m_prepareEmitBubble) {
        m_prepareEmitBubble = NextForSlot(m_currentEmitBubble.get(), nullptr);
        Place(m_prepareEmitBubble, kSlot2);
    }
    if (m_isSuperEmit && m_leftCount > 2 && !m_thirdEmitBubble) {
        m_thirdEmitBubble = NextForSlot(m_currentEmitBubble.get(), m_prepareEmitBubble.get());
        Place(m_thirdEmitBubble, kSlot3);
    }
}

// Slot 2 moves before slot 3, because slot 3 can only move into an empty slot 2. After A is shot
// from A, B, C this gives B, C and an empty slot 3; in the other order C would stay behind.
void EmitController::MoveUp(float duration, bool glow) {
    // Only into an empty slot: a filled one would lose its bubble's node.
    if (m_prepareEmitBubble && !m_currentEmitBubble) {
        m_currentEmitBubble = std::exchange(m_prepareEmitBubble, nullptr);
        MoveTo(m_currentEmitBubble, kSlot1, duration, glow);
    }
    if (m_thirdEmitBubble && !m_prepareEmitBubble) {
        m_prepareEmitBubble = std::exchange(m_thirdEmitBubble, nullptr);
        MoveTo(m_prepareEmitBubble, kSlot2, duration, false);
    }
}

void EmitController::PlaySwitchSound() {
    // The exception stops here, so a sound that cannot be played does not keep the tap from
    // swapping the bubbles.
    try {
        PlaySfx("switchBOB");
    } catch (const ge::Exception& e) {
        ge::Log::Warning(std::string("launcher sound \"switchBOB\" not played: ") + e.what());
    }
}

// ---- level set-up

void EmitController::Reset() {
    m_isCurrentItem = false;
    m_isSuperEmit = false;
    m_controllerView->HidePropsParticle();
    m_controllerView->HideBubbleLight();
    if (ge::Transform* third = m_controllerView->thirdPoint())
        third->gameObject()->SetActive(false);
    for (const BubblePtr& bubble : m_bubbleQueue)
        ReleaseBubble(bubble);
    m_bubbleQueue.clear();
    ReleaseBubble(std::exchange(m_currentEmitBubble, nullptr));
    ReleaseBubble(std::exchange(m_prepareEmitBubble, nullptr));
    ReleaseBubble(std::exchange(m_thirdEmitBubble, nullptr));
}

void EmitController::SetEmitCount(int count) {
    m_leftCount = std::max(0, count);
    m_controllerView->SetEmitCount(m_leftCount);
}

void EmitController::SetEmitAdapter(std::unique_ptr<EmitAdapter> adapter) {
    m_emitAdapter = std::move(adapter);
    // A null chooser takes no draw from random_ and leaves ChooserColor to its random colour.
    if (m_emitAdapter)
        m_emitAdapter->random().InitState(random_.NextUInt());
}

void EmitController::InitLevel(int level) {
    // The chooser has to be in place first, since the preset list is read from it. The presets go
    // behind whatever is already queued, so a launcher used again needs Reset before this.
    SetEmitAdapter(m_emitAdapterManager.GetAdapter(level));
    InitBubbleQueue(m_emitAdapter->GetPreSetBubbleTypes(level));
}

void EmitController::InitBubbleQueue(const std::vector<int>& bubbleTypes) {
    for (int code : bubbleTypes) {
        BubblePtr bubble = MakeBubble(code);
        if (!bubble) {
            ge::Log::Warning("launcher: no bubble of code " + std::to_string(code) + " to queue");
            continue;
        }
        bubble->gameObject()->SetActive(false);
        m_bubbleQueue.push_back(std::move(bubble));
    }
}

void EmitController::InitEmitBubble(BubbleMap& bubbleMap, ge::Action<> onEndCallback) {
    // Stored before the effect starts, because the delayed fill reads it. weak_from_this gives an
    // empty pointer unless a shared_ptr owns the board, and colours are then drawn at random.
    m_bubbleMap = bubbleMap.weak_from_this();
    std::weak_ptr<EmitController*> self = self_;
    m_controllerView->ShowInitEffect([self, onEndCallback = std::move(onEndCallback)] {
        if (auto alive = self.lock())
            (*alive)->FillEmptySlots();
        if (onEndCallback)
            onEndCallback();
    });
}

void EmitController::ChangeToSuper(BubbleMap& bubbleMap) {
    m_bubbleMap = bubbleMap.weak_from_this();
    m_isSuperEmit = true;
    if (ge::Transform* third = m_controllerView->thirdPoint())
        third->gameObject()->SetActive(true);
    if (m_leftCount > 2 && !m_thirdEmitBubble) {
        m_thirdEmitBubble = NextForSlot(m_currentEmitBubble.get(), m_prepareEmitBubble.get());
        Place(m_thirdEmitBubble, kSlot3);
    }
}

// ---- shots

void EmitController::Fire() {
    // A booster comes on top of the counted shots: 3 left stays 3 after a booster and becomes 2
    // after a plain bubble. An empty slot 1 costs nothing.
    if (m_isCurrentItem) {
        m_isCurrentItem = false;
    } else if (m_currentEmitBubble) {
        m_leftCount = std::max(0, m_leftCount - 1);
        m_controllerView->SetEmitCount(m_leftCount);
    }
    // The shot's flight starts from the emit point, not from wherever a
    // swap left the node.
    if (m_currentEmitBubble)
        if (ge::Transform* node = m_currentEmitBubble->transform())
            ge::Tween::CompleteTweensOf(node, false);
    // Hidden after the move has been ended, so a glow lit on arrival goes out too. The slot then
    // lets go of the bubble without releasing its node, so the caller must have taken
    // GetCurrentEmitBubble before calling Fire.
    m_controllerView->HideBubbleLight();
    m_currentEmitBubble = nullptr;
}

void EmitController::PrepareNextBubble(BubbleMap& bubbleMap) {
    m_bubbleMap = bubbleMap.weak_from_this();
    // Moving up comes before filling, or a queued or new bubble would take slot 1 ahead of the one
    // waiting in slot 2.
    MoveUp(kMoveTime, true);
    const std::vector<int> colors = bubbleMap.GetAllBubbleColors();
    FillEmptySlots();
    if (colors.size() == 1)
        ForceChangeBubble(colors.front());
}

void EmitController::PrepareNextBubbleQuick() {
    // Drawn even when no slot needs it, so each call advances random_. Queued bubbles still go
    // first, since GenerateNextBubble looks there before using the colour.
    const int color = random_.Range(1, kMaxPlainColor + 1);
    if (m_leftCount > 0) {
        if (m_prepareEmitBubble && !m_currentEmitBubble) {
            m_currentEmitBubble = std::exchange(m_prepareEmitBubble, nullptr);
            MoveTo(m_currentEmitBubble, kSlot1, kQuickMoveTime, false);
        } else if (!m_currentEmitBubble) {
            m_currentEmitBubble = GenerateNextBubble(color);
            Place(m_currentEmitBubble, kSlot1);
        }
        if (m_leftCount > 1) {
            if (m_thirdEmitBubble && !m_prepareEmitBubble) {
                m_prepareEmitBubble = std::exchange(m_thirdEmitBubble, nullptr);
                MoveTo(m_prepareEmitBubble, kSlot2, kQuickMoveTime, false);
            } else if (!m_prepareEmitBubble) {
                m_prepareEmitBubble = GenerateNextBubble(color);
                Place(m_prepareEmitBubble, kSlot2);
            }
        }
    }
    if (m_isSuperEmit && m_leftCount > 2 && !m_thirdEmitBubble) {
        m_thirdEmitBubble = GenerateNextBubble(color);
        Place(m_thirdEmitBubble, kSlot3);
    }
}

void EmitController::AddEmitCount(int count) {
    m_controllerView->ShowPropsParticle();
    m_leftCount = std::max(0, m_leftCount + count);
    m_controllerView->DoAnimEmitCountChange(m_leftCount);
}

void EmitController::DelEmitCount(int count) {
    m_controllerView->ShowPropsParticle();
    m_leftCount = std::max(0, m_leftCount - count);
    m_controllerView->DoAnimEmitCountChange(m_leftCount);
    // From 5 shots, taking 3 leaves 2 and empties slot 3; taking 4 leaves 1 and empties slots 3
    // and 2; taking 5 or more empties all three.
    if (m_leftCount <= 2)
        ReleaseBubble(std::exchange(m_thirdEmitBubble, nullptr));
    if (m_leftCount <= 1)
        ReleaseBubble(std::exchange(m_prepareEmitBubble, nullptr));
    if (m_leftCount <= 0) {
        ReleaseBubble(std::exchange(m_currentEmitBubble, nullptr));
        // A booster given back with its slot leaves no booster mode behind.
        m_isCurrentItem = false;
        m_controllerView->HideBubbleLight();
    }
}

// ---- player actions

void EmitController::OnChangeEmitBubble() {
    // Played before the checks, so a tap that changes nothing still sounds.
    PlaySwitchSound();
    if (m_leftCount <= 1)
        return;
    if (m_isCurrentItem) {
        if (OnCancelProps)
            OnCancelProps();
        return;
    }
    if (!m_currentEmitBubble || !m_prepareEmitBubble)
        return;
    m_controllerView->HideBubbleLight();
    if (m_thirdEmitBubble) {
        // A, B, C becomes B, C, A, so three taps bring back the first order.
        BubblePtr first = m_currentEmitBubble;
        m_currentEmitBubble = m_prepareEmitBubble;
        m_prepareEmitBubble = m_thirdEmitBubble;
        m_thirdEmitBubble = first;
        MoveTo(m_thirdEmitBubble, kSlot3, kMoveTime, false);
    } else {
        std::swap(m_currentEmitBubble, m_prepareEmitBubble);
    }
    MoveTo(m_currentEmitBubble, kSlot1, kMoveTime, true);
    MoveTo(m_prepareEmitBubble, kSlot2, kMoveTime, false);
    if (OnEmitBubbleChange)
        OnEmitBubbleChange(*m_currentEmitBubble);
}

void EmitController::AddPropsEmitBubble(int bubbleType) {
    if (m_isCurrentItem)
        return;
    // Made first: a booster that cannot be made leaves the slots as they are.
    BubblePtr booster = MakeBubble(bubbleType);
    if (!booster) {
        ge::Log::Warning("launcher: no booster bubble of code " + std::to_string(bubbleType));
        return;
    }
    m_isCurrentItem = true;
    // Slots are cleared from 3 down to 1, so each bubble moves into a slot just emptied. With
    // super emit, A, B, C becomes booster, A, B with C parked; without it, A, B becomes booster, A
    // with B parked.
    if (m_thirdEmitBubble)
        Park(std::exchange(m_thirdEmitBubble, nullptr));
    if (m_prepareEmitBubble) {
        BubblePtr second = std::exchange(m_prepareEmitBubble, nullptr);
        if (m_isSuperEmit) {
            m_thirdEmitBubble = second;
            MoveTo(m_thirdEmitBubble, kSlot3, kMoveTime, false);
        } else {
            Park(second);
        }
    }
    if (m_currentEmitBubble) {
        m_prepareEmitBubble = std::exchange(m_currentEmitBubble, nullptr);
        MoveTo(m_prepareEmitBubble, kSlot2, kMoveTime, false);
    }
    m_currentEmitBubble = std::move(booster);
    Place(m_currentEmitBubble, kSlot1);
    m_controllerView->HideBubbleLight();
}

void EmitController::RemovePropsEmitBubble() {
    if (!m_isCurrentItem)
        return;
    // Loading did not change the shot count, so unloading does not either. From booster, A, B with
    // only C in the queue, the move up gives A, B and the fill brings C back to slot 3.
    m_isCurrentItem = false;
    ReleaseBubble(std::exchange(m_currentEmitBubble, nullptr));
    RecoverNextBubble();
}

void EmitController::RecoverNextBubble() {
    // No board is passed in, so a chosen colour depends on the one remembered from the last
    // InitEmitBubble, PrepareNextBubble or ChangeToSuper.
    MoveUp(kMoveTime, true);
    // The parked bubbles come back in the order they were parked; a slot
    // for which nothing was parked gets the chooser's colour, so the slot
    // rule holds even then.
    FillEmptySlots();
}

void EmitController::ForceChangeBubble(int color) {
    struct Entry {
        BubblePtr* slot;
        Slot where;
    };
    for (Entry e : {Entry{&m_currentEmitBubble, kSlot1}, Entry{&m_prepareEmitBubble, kSlot2},
                    Entry{&m_thirdEmitBubble, kSlot3}}) {
        // Empty slots are skipped, so this never fills a slot that the shots left do not allow. If
        // no replacement can be made, the slot stays null, which Place accepts.
        if (!*e.slot || (*e.slot)->GetBubbleType() == color)
            continue;
        ReleaseBubble(std::exchange(*e.slot, nullptr));
        *e.slot = GenerateNextBubble(color);
        Place(*e.slot, e.where);
    }
}

// ---- view pass-throughs

void EmitController::ShowBubbleParticle(ge::Quaternion localRotation) {
    if (m_currentEmitBubble)
        m_controllerView->ShowBubbleParticle(m_currentEmitBubble->GetBubbleType(), localRotation);
}

void EmitController::ShowBubbleParticle(float zDegrees) {
    ShowBubbleParticle(ge::Quaternion::Euler(0, 0, zDegrees));
}

void EmitController::HideBubbleParticle() {
    m_controllerView->HideBubbleParticle();
}

void EmitController::ShowAdd5Effect(ge::Action<> endCallback) {
    m_controllerView->ShowAdd5Effect(std::move(endCallback));
}

void EmitController::ShowSuperEmitEffect(ge::Action<> endCallback) {
    m_controllerView->ShowSuperEmitEffect(std::move(endCallback));
}

}  // namespace RareDaros::Quillory::Game
