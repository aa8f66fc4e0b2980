#pragma once
// Prop: one pre-level booster slot, the same in the pre-level popup
// (area Start) and in the loss popup (area Lose), bound to the slot's node.
// Children found under the node: "prop" (the booster picture), "lock" (the
// lock sign) with its label "lock/Text", "choice" (the chosen mark),
// "SpendFree" (the free sign), "SpendCost" (the price sign) with its price
// "SpendCost/Text". The button is the one on the slot's own node.
//
// A slot whose node lacks one of these children throws
// ge::NullReferenceException naming the missing path at construction, so a
// broken template fails when the popup loads, not at the first tap.
//
// The slot holds its node and children by handle and never owns them (the
// widget does); once they are destroyed every operation does nothing.
// Main thread only.

#include <string>

#include "gameengine/canvas/button.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/object.h"
#include "gameengine/core/transform.h"

namespace RareDaros::Quillory::Common {

class Prop {
public:
    explicit Prop(ge::Transform* transform);

    // Picture, chosen mark, free and price signs hidden; the lock shown with
    // `level` as its label.
    void ShowLock(const std::string& level);
    // Picture shown, chosen mark and lock hidden; spend 0 shows the free sign
    // with the localised "免费" as price text, any other spend the price sign
    // with the number.
    void ShowProp(int spend);
    void SetChoiceActive(bool isShow);
    // Lifts the slot above the tutorial overlay: its own canvas (override
    // sorting, order 24) and a graphic raycaster, each added only when
    // missing. RevertFromGuide destroys both at the end of the frame.
    void ShowToGuide();
    void RevertFromGuide();

    ge::Transform* transform() const { return transform_.get(); }
    ge::Button* button() const { return button_.get(); }

    // The sorting order of a slot lifted above the tutorial overlay.
    static constexpr int kGuideSortingOrder = 24;

private:
    ge::Handle<ge::Transform> transform_;
    ge::Handle<ge::Button> button_;
    ge::Handle<ge::GameObject> m_objProp;
    ge::Handle<ge::GameObject> m_objLock;
    ge::Handle<ge::GameObject> m_objChoice;
    ge::Handle<ge::GameObject> m_objSpendFree;
    ge::Handle<ge::GameObject> m_objSpendCost;
    ge::Handle<ge::Text> m_textSpend;
    ge::Handle<ge::Text> m_textLock;
};

}  // namespace RareDaros::Quillory::Common
