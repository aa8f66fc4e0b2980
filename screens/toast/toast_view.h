#pragma once
// The toast view (widget "ToastView"): short notices that rise 300 units
// into place while fading in (0.5 s), stay 2 s and fade out (0.3 s). Items
// come from a pool whose first entry is the child widget "item" itself, so
// copies are made only while toasts overlap; released items are closed,
// never destroyed. When the last playing toast ends, the view posts a sleep
// of "Toast", whose handling closes the view.

#include <functional>
#include <memory>
#include <string>

#include "framework/data/object_pool.h"
#include "gameengine/canvas/canvas_group.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/object.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Toast {

class ToastView : public PirnEngine::HotfixGroupView {
public:
    class ItemView : public PirnEngine::HotFixedView {
    public:
        void OnBindWidget() override;
        void DoShow(const std::string& content, ToastView* view,
                    const std::shared_ptr<ItemView>& self);

    private:
        ge::Handle<ge::CanvasGroup> m_canvasGroup;
        ge::Handle<ge::Text> m_txt;
    };

    static constexpr const char* kItemWidget = "Content/item";
    static constexpr float kRise = 300.0f;

    void OnBindWidget() override;
    void ToastText(const std::string& text);
    void OnItemCompleted(const std::shared_ptr<ItemView>& child);

    int itemCount() const { return m_itemCount; }
    // Items made so far, the template included.
    int itemsMade() const { return pool ? pool->countAll() : 0; }

private:
    std::unique_ptr<PirnEngine::ObjectPool<ItemView>> pool;
    PirnEngine::BaseWidget* m_template = nullptr;
    int m_itemCount = 0;
};

}  // namespace RareDaros::Quillory::Toast
