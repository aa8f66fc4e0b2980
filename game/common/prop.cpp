/*
 * Binds a booster slot to its scene node and switches the slot between its locked, free and priced
 * looks. The constructor looks up the button, the children and the labels once and throws if one
 * is missing; the display methods then work on the stored handles. A separate pair of methods
 * lifts the slot above the tutorial overlay and puts it back by adding and destroying components
 * on the slot's own node.
 */
#include "game/common/prop.h"

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/graphic_raycaster.h"
#include "gameengine/core/api.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "ui/i18n/i18n.h"

namespace RareDaros::Quillory::Common {

namespace {

// Throws instead of returning null, so callers can chain on the result; the message joins the
// slot's node name and the path, as in "Prop: slot1/lock/Text" for a node named slot1.
ge::Transform* Child(ge::Transform* root, std::string_view path) {
    ge::Transform* child = root->Find(path);
    if (!child)
        throw ge::NullReferenceException(
            ge::Format("Prop: {0}/{1}", root->gameObject()->name(), std::string(path)));
    return child;
}

ge::Text* TextOf(ge::Transform* root, std::string_view path) {
    ge::Text* text = Child(root, path)->GetComponent<ge::Text>();
    if (!text)
        throw ge::NullReferenceException(
            ge::Format("Prop: {0}/{1} has no text", root->gameObject()->name(), std::string(path)));
    return text;
}

// The handle reads null once its object is destroyed, so a late call from a popup being torn down
// is dropped here.
void SetActive(const ge::Handle<ge::GameObject>& object, bool active) {
    if (object)
        object->SetActive(active);
}

void SetText(const ge::Handle<ge::Text>& text, std::string value) {
    if (text)
        text->SetText(std::move(value));
}

}  // namespace

Prop::Prop(ge::Transform* transform) {
    if (!transform)
        throw ge::ArgumentNullException("transform");
    transform_ = transform;
    button_ = transform->GetComponent<ge::Button>();
    if (!button_)
        throw ge::NullReferenceException(
            ge::Format("Prop: {0} has no button", transform->gameObject()->name()));
    m_objProp = Child(transform, "prop")->gameObject();
    m_objLock = Child(transform, "lock")->gameObject();
    m_objChoice = Child(transform, "choice")->gameObject();
    m_objSpendFree = Child(transform, "SpendFree")->gameObject();
    m_objSpendCost = Child(transform, "SpendCost")->gameObject();
    m_textSpend = TextOf(transform, "SpendCost/Text");
    m_textLock = TextOf(transform, "lock/Text");
}

void Prop::ShowLock(const std::string& level) {
    SetActive(m_objProp, false);
    SetActive(m_objChoice, false);
    SetActive(m_objSpendFree, false);
    SetActive(m_objSpendCost, false);
    SetActive(m_objLock, true);
    SetText(m_textLock, level);
}

// Sets every sign explicitly, so a slot can go from locked to unlocked or from free to priced
// without a reset in between.
void Prop::ShowProp(int spend) {
    SetActive(m_objProp, true);
    SetActive(m_objChoice, false);
    SetActive(m_objLock, false);
    if (spend == 0) {
        SetActive(m_objSpendFree, true);
        SetActive(m_objSpendCost, false);
        // This label is a child of "SpendCost", which was just hidden, so what the player sees for
        // spend 0 is the free sign.
        SetText(m_textSpend, RareDaros::I18n::I18n::GetValue("免费"));
    } else {
        SetActive(m_objSpendFree, false);
        SetActive(m_objSpendCost, true);
        SetText(m_textSpend, std::to_string(spend));
    }
}

// ShowLock and ShowProp both hide this mark, so a chosen slot needs this call after them, not
// before.
void Prop::SetChoiceActive(bool isShow) {
    SetActive(m_objChoice, isShow);
}

void Prop::ShowToGuide() {
    ge::GameObject* node = transform_ ? transform_->gameObject() : nullptr;
    if (!node)
        return;
    ge::Canvas* canvas = node->GetComponent<ge::Canvas>();
    if (!canvas)
        canvas = node->AddComponent<ge::Canvas>();
    // Override sorting makes the canvas use its own order instead of its parent canvas's, so the
    // order set next takes effect.
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(kGuideSortingOrder);
    if (!node->GetComponent<ge::GraphicRaycaster>())
        node->AddComponent<ge::GraphicRaycaster>();
}

void Prop::RevertFromGuide() {
    ge::GameObject* node = transform_ ? transform_->gameObject() : nullptr;
    if (!node)
        return;
    // At the end of the frame: the revert runs inside the slot's own click,
    // while the event system still walks the hit this raycaster reported.
    if (auto* raycaster = node->GetComponent<ge::GraphicRaycaster>())
        ge::Destroy(raycaster);
    if (auto* canvas = node->GetComponent<ge::Canvas>())
        ge::Destroy(canvas);
}

}  // namespace RareDaros::Quillory::Common
