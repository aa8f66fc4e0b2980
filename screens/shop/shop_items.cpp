/*
 * Looks up the child nodes of one shop item by path when the item is constructed, and keeps them
 * for the setters to write to. A missing required node throws out of the constructor, so a
 * finished item has all its required parts. An optional part may be null and is passed over when
 * its number is set.
 */
#include "screens/shop/shop_items.h"

#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"

namespace RareDaros::Quillory::Shop {

namespace {

// A null parent is treated like a missing child, so an item node that its page could not find
// throws here too, and the message names the child path, such as Count, rather than the item.
ge::Transform* Child(ge::Transform* transform, const char* path, bool required = true) {
    ge::Transform* child = transform ? transform->Find(path) : nullptr;
    if (!child && required)
        throw ge::NullReferenceException(ge::Format("Component: {0} is not exists!", path));
    return child;
}

// A missing node throws inside Child, a node without the component throws here, and both give the
// same message. With required false, either case returns null.
template <class T>
T* ChildComponent(ge::Transform* transform, const char* path, bool required = true) {
    ge::Transform* child = Child(transform, path, required);
    T* component = child ? child->GetComponent<T>() : nullptr;
    if (!component && required)
        throw ge::NullReferenceException(ge::Format("Component: {0} is not exists!", path));
    return component;
}

// The null test serves the optional text of CoinItem, so its setter needs no check of its own.
void SetNumber(const ge::Handle<ge::Text>& text, int value) {
    if (text)
        text->SetText(std::to_string(value));
}

}  // namespace

// Only "Heart/h" may be absent; for such a pack SetCoinItemInfo drops maxHeartTime without an
// error.
CoinItem::CoinItem(ge::Transform* transform)
    : m_textCoinCount(ChildComponent<ge::Text>(transform, "Count")),
      m_textMaxHeartTime(ChildComponent<ge::Text>(transform, "Heart/h", false)),
      m_textSpendCount(ChildComponent<ge::Text>(transform, "Button/Text")) {}

void CoinItem::SetCoinItemInfo(int coinCount, int maxHeartTime, int spendCount) {
    SetNumber(m_textCoinCount, coinCount);
    SetNumber(m_textMaxHeartTime, maxHeartTime);
    SetNumber(m_textSpendCount, spendCount);
}

LifeItem::LifeItem(ge::Transform* transform)
    : m_textSpendCount(ChildComponent<ge::Text>(transform, "Button/Text")) {}

void LifeItem::SetLifeItemInfo(int spendCount) {
    SetNumber(m_textSpendCount, spendCount);
}

PropItem::PropItem(ge::Transform* transform)
    : m_textPropCount(ChildComponent<ge::Text>(transform, "Count")),
      m_textSpendCount(ChildComponent<ge::Text>(transform, "Button/Text")) {}

void PropItem::SetPropItemInfo(int propCount, int spendCount) {
    SetNumber(m_textPropCount, propCount);
    SetNumber(m_textSpendCount, spendCount);
}

// The "Button" node is looked up twice, once as the node to show or hide and once as the component
// that takes the clicks.
AdItem::AdItem(ge::Transform* transform)
    : m_tfButtonGray(Child(transform, "ButtonGray")),
      m_tfButtonNoraml(Child(transform, "Button")),
      btnAd_(ChildComponent<ge::Button>(transform, "Button")),
      m_textTime(ChildComponent<ge::Text>(transform, "ButtonGray/Text")),
      m_tfAdSign(Child(transform, "Button/Sign")) {}

// The two nodes are switched as a pair, so after a call exactly one of them is set active.
void AdItem::SetEnable(bool enable) {
    m_tfButtonNoraml->gameObject()->SetActive(enable);
    m_tfButtonGray->gameObject()->SetActive(!enable);
}

// Changes just the sign on the normal button; whether the button is shown stays with SetEnable.
void AdItem::SetHasAd(bool hasAd) {
    m_tfAdSign->gameObject()->SetActive(hasAd);
}

// The text sits under the grey button, so it can be seen only while the offer is disabled.
void AdItem::SetTime(const std::string& time) {
    m_textTime->SetText(time);
}

}  // namespace RareDaros::Quillory::Shop
