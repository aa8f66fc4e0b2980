#pragma once
// Binding a recycling list (ui/widgets/list_widget.h) to a list of records.
//
// Module code derives its row class from HotFixedListElement<D> and binds:
//
//   struct FriendRow : PirnEngine::HotFixedListElement<Friend> {
//       void OnEnable() override { name = transform->Find("Name")->... }
//       void OnDataChanged(Friend f) override { ... }
//   };
//   HotFixedListWidgetBrige<FriendRow, Friend> view;
//   view.BindWidget(listWidget);       // builds the pool: the template's row now
//   view.SetSourceData(friends);       // sets the count only
//   view.Repaint(0);                   // fills the cells from the first record
//
// After records change in place: Refresh() then Repaint(); to jump to a
// record: Repaint(index); from the end: RepaintFromReverse(0).
//
// One element per cell, made when the list makes the cell: OnEnable once,
// right after it is made, and OnDataChanged each time its cell is given a
// record (also the same one again). `index` always holds the item last given
// to the cell, with or without data.
//
// A view serves one list at a time: binding it to another list takes its
// callbacks off the one before, so that list no longer calls into the view.
// Rows of cells that still exist are kept (binding back finds them, since a
// list announces each cell only once); rows of destroyed cells are dropped.
//
// Records are shared with the module, which may change them in place; a
// count that no longer matches them (records removed without Refresh) makes
// a refresh raise ge::ArgumentOutOfRangeException instead of reading past
// them. Main thread only.

#include <map>
#include <memory>
#include <type_traits>
#include <vector>

#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/errors.h"
#include "ui/views/hotfixed_view.h"
#include "ui/widgets/list_widget.h"

namespace PirnEngine {

template <class D>
class HotFixedListElement {
public:
    virtual ~HotFixedListElement() = default;

    int index() const { return index_; }
    void SetIndex(int value) { index_ = value; }

    // Once, right after the element is made for its cell.
    virtual void OnEnable() = 0;
    // Each time the cell is given a record.
    virtual void OnDataChanged(D data) = 0;

    // The cell this element belongs to.
    ge::RectTransform* transform = nullptr;

private:
    int index_ = 0;
};

template <class T, class D>
class HotFixedListWidgetBrige final : public HotFixedBaseView {
    static_assert(std::is_base_of_v<HotFixedListElement<D>, T>,
                  "a list row derives from HotFixedListElement<D>");
    static_assert(std::is_default_constructible_v<T>, "a list row needs a default constructor");

public:
    using Records = std::vector<D>;

    HotFixedListWidgetBrige() = default;
    ~HotFixedListWidgetBrige() override { Unhook(); }

    // ge::SystemException "widget is not a ListWidget!" for anything else
    // (nothing is bound then); builds the list's pool.
    void BindWidget(BaseWidget* widget) override {
        auto* list = dynamic_cast<ListWidget*>(widget);
        if (!list)
            throw ge::SystemException("widget is not a ListWidget!");
        if (!listWidget.Is(list)) {
            Unhook();
            DropRowsOfGoneCells();
        }
        listWidget = list;
        HotFixedBaseView::BindWidget(widget);
        list->Init(ge::Bind(this, &HotFixedListWidgetBrige::OnItemInstantiated),
                   ge::Bind(this, &HotFixedListWidgetBrige::OnItemRefresh));
    }

    const std::shared_ptr<Records>& sourceData() const { return m_sourceData; }
    // Stores the records (null for none), then Refresh().
    void SetSourceData(std::shared_ptr<Records> data) {
        m_sourceData = std::move(data);
        Refresh();
    }

    // The list's count follows the records (0 without records); nothing
    // happens while no list is bound.
    void Refresh() {
        ListWidget* list = listWidget.get();
        if (!list)
            return;
        list->totalCount = m_sourceData ? static_cast<int>(m_sourceData->size()) : 0;
    }
    void Repaint(int offset) {
        if (ListWidget* list = listWidget.get())
            list->RefillCells(offset);
    }
    void RepaintFromReverse(int offset) {
        if (ListWidget* list = listWidget.get())
            list->RefillCellsFromEnd(offset);
    }
    void Repaint() {
        if (ListWidget* list = listWidget.get())
            list->RefreshCells();
    }

    // The element of a cell, or null.
    T* ElementOf(const ge::RectTransform* cell) const {
        auto it = items.find(cell);
        return it == items.end() ? nullptr : it->second.get();
    }

    ge::Handle<ListWidget> listWidget;
    std::map<const ge::RectTransform*, std::unique_ptr<T>> items;

private:
    // A list outlives the views bound to it: it must not call back into one
    // that moved on or is gone.
    void Unhook() {
        if (ListWidget* list = listWidget.get())
            list->Init(nullptr, nullptr);
    }

    void DropRowsOfGoneCells() {
        for (auto it = cells_.begin(); it != cells_.end();) {
            if (it->second) {
                ++it;
                continue;
            }
            items.erase(it->first);
            it = cells_.erase(it);
        }
    }

    void OnItemInstantiated(ge::RectTransform* cell) {
        auto element = std::make_unique<T>();
        element->transform = cell;
        element->OnEnable();
        items[cell] = std::move(element);
        cells_[cell] = cell;
    }

    void OnItemRefresh(ge::RectTransform* cell, int index) {
        auto it = items.find(cell);
        if (it == items.end())
            throw ge::KeyNotFoundException();
        T& element = *it->second;
        element.SetIndex(index);
        if (!m_sourceData)
            return;
        if (index < 0 || static_cast<size_t>(index) >= m_sourceData->size())
            throw ge::ArgumentOutOfRangeException("index");
        element.OnDataChanged((*m_sourceData)[static_cast<size_t>(index)]);
    }

    std::shared_ptr<Records> m_sourceData;
    // Tells which rows' cells are gone when the view moves to another list.
    std::map<const ge::RectTransform*, ge::Handle<ge::RectTransform>> cells_;
};

}  // namespace PirnEngine
