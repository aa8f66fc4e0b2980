#pragma once
// EmitController: the launcher at the bottom of the level. It counts the
// shots left, holds up to three bubbles waiting to be shot (slot 1 is the
// next shot, slot 2 the one after it, slot 3 only with the super-emit
// booster), takes new ones from its queue (the level's preset opening
// bubbles, later the bubbles parked while a booster is loaded) or else in
// the colour its chooser gives, swaps them when the launcher is tapped,
// loads and unloads the three in-level booster bubbles, and moves the
// bubbles up after each shot. Its screen part is EmitControllerView, made
// on the same node.
//
// Slots: a bubble in a slot is a child of the launcher node at its marker
// ("EmitPoint0", "EmitPoint1", "EmitPoint2"), scale 1.04 in slot 1 and
// PrepareEmitScale in slots 2 and 3. Slot moves are 0.2 s tweens (0.05 s in
// the level-end quick form); a call reassigns the slots at once and only
// the nodes lag behind. A node starting a new move first drops its old one,
// and the glow shows on arrival only for the bubble that is still in slot 1.
//
// While a level runs and no booster is loaded: slot 1 holds a bubble iff
// shots are left (but during a shot), slot 2 iff more than 1, slot 3 iff
// super emit is on and more than 2. A booster bubble is only ever in slot 1.
// Every bubble made or loaded is marked launched (IsEmitBubble).
//
// Safe forms: a code the factory cannot make gives no bubble and its slot
// stays empty (a booster that cannot be made is not loaded); moving up
// never moves a bubble onto a filled slot; a refill after unloading a
// booster asks the chooser when nothing was parked for a slot; the shots
// left never go below 0.
//
// Ownership: the controller owns its slot and queue bubbles (their nodes go
// back to the factory on Reset or when a slot is emptied) and its view; the
// fired bubble belongs to the caller from Fire on. It shares the factory
// with the level and never owns the board. Tween and routine callbacks hold
// the controller weakly, so it may go while they run. Main thread only.

#include <deque>
#include <memory>
#include <vector>

#include "framework/modules/hotfixed_object.h"
#include "game/board/board_views.h"
#include "game/board/bubble.h"
#include "game/board/bubble_factory.h"
#include "game/shooting/emit_adapter.h"
#include "game/shooting/emit_controller_view.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/random.h"

namespace RareDaros::Quillory::Game {

class BubbleMap;

class EmitController : public PirnEngine::HotfixedObject, public ILauncherGlow {
public:
    // Scale of a bubble in slots 2 and 3.
    static constexpr float PrepareEmitScale = 0.88f;
    // Seconds of a slot move, and of one in the level-end quick form.
    static constexpr float kMoveTime = 0.2f;
    static constexpr float kQuickMoveTime = 0.05f;

    // Told the new slot-1 bubble after a swap (the level recolours the line).
    ge::Action<const Bubble&> OnEmitBubbleChange;
    // Asked to cancel the loaded booster when the launcher is tapped.
    ge::Action<> OnCancelProps;
    // Makes and takes back bubbles; set by the level.
    std::shared_ptr<BubbleFactory> m_bubbleFactory;

    // Binds the view on `transform` (ge::ArgumentNullException for null;
    // the view's ge::ContentException for missing children).
    explicit EmitController(ge::Transform* transform);
    ~EmitController() override;
    EmitController(const EmitController&) = delete;
    EmitController& operator=(const EmitController&) = delete;

    void SetBubbleFactory(std::shared_ptr<BubbleFactory> bubbleFactory) {
        m_bubbleFactory = std::move(bubbleFactory);
    }
    // The draws of the quick form, and the seed of every chooser made by
    // InitLevel; seed it for a fixed sequence.
    ge::Random& random() { return random_; }

    // ---- level set-up
    // Booster and super emit off, particles, glow and the third marker
    // hidden, every bubble held given back. The shots left stay.
    void Reset();
    void SetEmitCount(int count);
    // The level's chooser and its preset opening bubbles.
    void InitLevel(int level);
    // Queues a bubble of each code in order (inactive); a code the factory
    // cannot make is skipped with a logged warning.
    void InitBubbleQueue(const std::vector<int>& bubbleTypes);
    // Uses another chooser (the picker's choice is replaced until InitLevel).
    void SetEmitAdapter(std::unique_ptr<EmitAdapter> adapter);
    EmitAdapter* GetEmitAdapter() const { return m_emitAdapter.get(); }
    void ShowControllerView() { m_controllerView->Show(); }
    void HideControllerView() { m_controllerView->Hide(); }
    // The appear effect (1.1 s), then the empty slots filled, then the callback.
    void InitEmitBubble(BubbleMap& bubbleMap, ge::Action<> onEndCallback);
    // Super emit on: the third marker shows, and slot 3 fills when more
    // than 2 shots are left.
    void ChangeToSuper(BubbleMap& bubbleMap);

    // ---- shots
    // Slot 1 leaves (its move, if any, brought to its end first): a
    // booster only clears the booster mode, any other shot costs one shot.
    void Fire();
    // Moves the bubbles up into empty slots and refills; once the board
    // holds one colour, forces the slots to it.
    void PrepareNextBubble(BubbleMap& bubbleMap);
    // The level-end form: one random colour per call, no chooser, 0.05 s moves.
    void PrepareNextBubbleQuick();
    void AddEmitCount(int count);
    // Never below 0; the slots that no longer fit are emptied.
    void DelEmitCount(int count);
    int GetLeftEmitCount() const { return m_leftCount; }
    const BubblePtr& GetCurrentEmitBubble() const { return m_currentEmitBubble; }
    const BubblePtr& GetPrepareEmitBubble() const { return m_prepareEmitBubble; }
    const BubblePtr& GetThirdEmitBubble() const { return m_thirdEmitBubble; }
    const std::deque<BubblePtr>& GetBubbleQueue() const { return m_bubbleQueue; }
    bool IsCurrentItem() const { return m_isCurrentItem; }
    bool IsSuperEmit() const { return m_isSuperEmit; }
    ge::Transform* GetEmitPoint() const { return m_controllerView->emitPoint(); }
    ge::Transform* GetEmitContainer() const { return m_emitContainer.get(); }
    EmitControllerView& GetControllerView() const { return *m_controllerView; }

    // ---- player actions
    // The launcher was tapped: the sound, then a swap or rotation of the
    // slots (or the booster's cancel request).
    void OnChangeEmitBubble();
    // Loads a booster bubble (25 fire, 13 lightning, 24 rainbow) into slot 1.
    void AddPropsEmitBubble(int bubbleType);
    void RemovePropsEmitBubble();
    // The refill after an unload: the parked bubbles come back in order.
    void RecoverNextBubble();
    // Every slot bubble of another code than `color` is replaced by one of `color`.
    void ForceChangeBubble(int color);

    // ---- view pass-throughs
    void ShowBubbleParticle(ge::Quaternion localRotation);
    // ILauncherGlow: the board turns the particle with the aim.
    void ShowBubbleParticle(float zDegrees) override;
    void HideBubbleParticle() override;
    void ShowAdd5Effect(ge::Action<> endCallback);
    void ShowSuperEmitEffect(ge::Action<> endCallback);

    // A bubble taken for a slot: the queue's first, or a new one of `color`
    // (null when the factory cannot make it).
    BubblePtr GenerateNextBubble(int color);

private:
    enum Slot { kSlot1 = 0, kSlot2 = 1, kSlot3 = 2 };

    BubblePtr MakeBubble(int bubbleType);
    void ReleaseBubble(const BubblePtr& bubble);
    ge::Transform* Marker(Slot slot) const;
    // Puts a bubble on a slot at once (slot 1 also shows its glow).
    void Place(const BubblePtr& bubble, Slot slot);
    // Tweens a bubble to a slot; slot 1 shows the glow on arrival.
    void MoveTo(const BubblePtr& bubble, Slot slot, float duration, bool glowOnArrival);
    void Park(const BubblePtr& bubble);
    // The chooser's colour for a slot given its neighbours.
    int ChooserColor(const Bubble* current, const Bubble* prepare);
    // A bubble for a slot: the queue's first, else the chooser's colour.
    BubblePtr NextForSlot(const Bubble* current, const Bubble* prepare);
    void FillEmptySlots();
    void MoveUp(float duration, bool glow);
    void PlaySwitchSound();

    bool m_isSuperEmit = false;
    int m_leftCount = 0;
    std::unique_ptr<EmitControllerView> m_controllerView;
    std::deque<BubblePtr> m_bubbleQueue;
    bool m_isCurrentItem = false;
    BubblePtr m_currentEmitBubble;
    BubblePtr m_prepareEmitBubble;
    BubblePtr m_thirdEmitBubble;
    EmitAdapterManager m_emitAdapterManager;
    std::unique_ptr<EmitAdapter> m_emitAdapter;
    ge::Handle<ge::Transform> m_emitContainer;
    // The board of the last fill, for the refill after an unload.
    std::weak_ptr<BubbleMap> m_bubbleMap;
    ge::Random random_;
    // Read weakly by callbacks that may outlive the controller.
    std::shared_ptr<EmitController*> self_;
};

}  // namespace RareDaros::Quillory::Game
