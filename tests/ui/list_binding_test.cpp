// Binding a recycling list to records: one row element per cell, made with
// the cell, and told of its record each time the cell is filled.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/event_system.h"
#include "gameengine/canvas/graphic_raycaster.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/layout.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/api.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/game_object.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"
#include "list_fixture.h"
#include "ui/views/list_binding.h"
#include "ui/widgets/list_widget_orientations.h"
#include "ui/widgets/widget.h"

namespace {

using ge::Vector2;
using PirnEngine::ListWidget;

// Records gives each record its position as id, so a row's shown id can be compared directly with
// its index in the list.
struct Record {
    int id = 0;
    std::string name;
};

// The view creates the rows itself, so they have no way to reach the fixture and report through
// this variable instead. It outlives a test, which is why the fixture clears it first.
std::vector<std::string> journal;

class Row : public PirnEngine::HotFixedListElement<Record> {
public:
    void OnEnable() override {
        journal.push_back("enable");
        ++enables;
    }
    void OnDataChanged(Record r) override {
        journal.push_back("data " + std::to_string(r.id));
        shown = r.id;
    }
    int enables = 0;
    // -1 is no valid id, so a row that was never given a record cannot pass for one showing record
    // 0.
    int shown = -1;  // the id of the last record given
};

using View = PirnEngine::HotFixedListWidgetBrige<Row, Record>;

// The vector is shared with the view, so a test can resize it afterwards and the view sees the
// change without being told.
std::shared_ptr<std::vector<Record>> Records(int count) {
    auto out = std::make_shared<std::vector<Record>>();
    for (int i = 0; i < count; ++i)
        out->push_back({i, "record " + std::to_string(i)});
    return out;
}

// The end is not included: Data(99, 91, -1) gives 99 down to 92. The loop stops only on hitting
// `to` exactly, so the step must lead there.
std::vector<std::string> Data(int from, int to, int step = 1) {
    std::vector<std::string> out;
    for (int i = from; i != to; i += step)
        out.push_back("data " + std::to_string(i));
    return out;
}

// A 300-unit view of 40-unit cells, vertical or horizontal, on a headless
// canvas.
class ListBinding : public ::testing::Test {
protected:
    ListBinding() {
        journal.clear();
        canvas = ge::GameObject::Create("Canvas");
        canvas->AddComponent<ge::RectTransform>();
        canvas->AddComponent<ge::Canvas>();
        canvas->AddComponent<ge::GraphicRaycaster>();
        ge::GameObject::Create("EventSystem")->AddComponent<ge::EventSystem>();
        world.Step();
    }

    // Each call overwrites the fixture's pointers, so after two calls the helpers look at the
    // second list. A test that wants to check the first must put list and content back.
    ListWidget* MakeList(bool horizontal = false) {
        listtest::ListNode n =
            listtest::MakeListNode(canvas->transform(), {.horizontal = horizontal});
        view = n.view;
        list = n.list;
        content = n.content;
        cell = n.cell;
        world.Step();
        return list;
    }

    ge::RectTransform* Child(int i) const {
        return static_cast<ge::RectTransform*>(content->GetChild(i));
    }
    // Each cell's element shows the item of its place, and the record of
    // that item when `withData`.
    void ExpectRowsFollowCells(const View& v, bool withData = true) const {
        // Without cells the loop would check nothing and pass. A failed ASSERT leaves only this
        // helper; the calling test goes on.
        ASSERT_GT(content->childCount(), 0);
        // The range excludes its end: start 50 and end 58 mean eight cells, and the child at place
        // i shows item start + i.
        EXPECT_EQ(content->childCount(), list->itemTypeEnd - list->itemTypeStart);
        for (int i = 0; i < content->childCount(); ++i) {
            const Row* row = v.ElementOf(Child(i));
            ASSERT_NE(row, nullptr) << "child " << i;
            EXPECT_EQ(row->transform, Child(i));
            EXPECT_EQ(row->index(), list->itemTypeStart + i);
            if (withData)
                EXPECT_EQ(row->shown, list->itemTypeStart + i);
        }
    }
    std::vector<std::string> Take() { return std::exchange(journal, {}); }

    ge::testing::World world;
    ge::testing::UiDriver ui{world};
    ge::GameObject* canvas = nullptr;
    ListWidget* list = nullptr;
    ge::RectTransform* view = nullptr;
    ge::RectTransform* content = nullptr;
    ge::RectTransform* cell = nullptr;
};

TEST_F(ListBinding, BindingMakesTheTemplatesRowThenRecordsFillCellsInOrder) {
    MakeList();
    View v;
    v.BindWidget(list);
    EXPECT_EQ(v.listWidget.get(), list);
    EXPECT_EQ(v.ui(), list);
    ASSERT_EQ(v.items.size(), 1u);  // the template is the pool's first cell
    ASSERT_NE(v.ElementOf(cell), nullptr);
    EXPECT_EQ(v.ElementOf(cell)->transform, cell);
    EXPECT_EQ(Take(), std::vector<std::string>{"enable"});

    auto records = Records(5);
    v.SetSourceData(records);
    EXPECT_EQ(v.sourceData(), records);
    EXPECT_EQ(list->totalCount, 5);
    EXPECT_TRUE(Take().empty()) << "setting the data only sets the count";

    v.Repaint(0);
    // The template is filled first; every copy is enabled before its record.
    EXPECT_EQ(Take(), (std::vector<std::string>{"data 0", "enable", "data 1", "enable", "data 2",
                                                "enable", "data 3", "enable", "data 4"}));
    // Five cells of 40 units take 200 of the 300, so every record has a cell. The template got its
    // row at the binding and needs no "enable" here.
    EXPECT_EQ(v.items.size(), 5u);
    ExpectRowsFollowCells(v);

    // The same items again: every row hears of its record again, no row is made.
    v.Repaint(0);
    EXPECT_EQ(Take(), Data(0, 5));
    for (auto& [c, row] : v.items)
        EXPECT_EQ(row->enables, 1);
}

TEST_F(ListBinding, RefreshAfterRemovingRecordsReleasesTheirCells) {
    MakeList();
    View v;
    v.BindWidget(list);
    auto records = Records(5);
    v.SetSourceData(records);
    v.Repaint(0);
    // The cells are noted before the refresh, because released ones leave the content and can no
    // longer be found by their place.
    ge::Transform* cell3 = Child(3);
    ge::Transform* cell4 = Child(4);
    Take();

    records->resize(3);
    v.Refresh();
    EXPECT_EQ(list->totalCount, 3);
    v.Repaint();
    EXPECT_EQ(Take(), Data(0, 3));
    EXPECT_EQ(content->childCount(), 3);
    for (ge::Transform* gone : {cell3, cell4}) {
        // A released cell is not destroyed but moved under the view and switched off.
        EXPECT_EQ(gone->parent(), view);
        EXPECT_FALSE(gone->gameObject()->activeSelf());
    }
    ExpectRowsFollowCells(v);
}

TEST_F(ListBinding, RecordsRemovedWithoutRefreshRaiseInsteadOfReadingPastThem) {
    MakeList();
    View v;
    v.BindWidget(list);
    auto records = Records(5);
    v.SetSourceData(records);
    v.Repaint(0);
    Take();
    records->resize(3);
    // The list still counts 5 while the vector holds 3, so filling the cell for index 3 raises.
    // Rows 0 to 2 have been given their records by then.
    EXPECT_THROW(v.Repaint(), ge::ArgumentOutOfRangeException);
    EXPECT_EQ(Take(), Data(0, 3)) << "the rows before the missing record were told";
    // Refresh brings the count down to 3, after which a complete fill works again: the exception
    // leaves the binding usable.
    v.Refresh();
    v.Repaint(0);
    EXPECT_EQ(Take(), Data(0, 3));
    ExpectRowsFollowCells(v);
}

TEST_F(ListBinding, RepaintJumpsToARecordOrFillsFromTheLast) {
    MakeList();
    View v;
    v.BindWidget(list);
    v.SetSourceData(Records(100));
    v.Repaint(50);
    EXPECT_EQ(list->itemTypeStart, 50);
    // 300 units hold 7.5 cells of 40, so eight are needed: items 50 to 57, with 58 as the excluded
    // end.
    EXPECT_EQ(list->itemTypeEnd, 58);
    ExpectRowsFollowCells(v);
    Take();

    // The argument counts from the end of the list, so 0 puts the last record, 99, at the bottom
    // and the eight cells cover 92 to 99.
    v.RepaintFromReverse(0);
    EXPECT_EQ(list->itemTypeStart, 92);
    EXPECT_EQ(list->itemTypeEnd, 100);
    EXPECT_EQ(Take(), Data(99, 91, -1));  // filled upwards from the last record
    ExpectRowsFollowCells(v);

    // Scrolled through, every recycled cell shows its new record.
    world.Step();
    list->SetVerticalNormalizedPosition(0.5f);
    world.Step(2);
    // The bounds only ask for the middle of the 100 records and do not fix the exact cells.
    EXPECT_GT(list->itemTypeStart, 40);
    EXPECT_LT(list->itemTypeEnd, 60);
    ExpectRowsFollowCells(v);
}

TEST_F(ListBinding, AHorizontalListBindsTheSameWay) {
    MakeList(true);
    View v;
    v.BindWidget(list);
    v.SetSourceData(Records(100));
    v.Repaint(0);
    // The template's row (made at the binding), then its record first.
    std::vector<std::string> expected{"enable", "data 0"};
    for (int i = 1; i < 8; ++i) {
        expected.push_back("enable");
        expected.push_back("data " + std::to_string(i));
    }
    EXPECT_EQ(Take(), expected);
    ExpectRowsFollowCells(v);
    world.Step(2);
    // Dragging the content to the left brings later records into view. The steps that follow give
    // the movement time to run on after the release.
    ui.Swipe("Canvas/List", {-250, 0}, 5);  // towards the end
    world.Step(30);
    // This makes sure that the cells really moved on; otherwise the check below would only repeat
    // the one made before the swipe.
    EXPECT_GT(list->itemTypeStart, 0) << "cells were recycled";
    ExpectRowsFollowCells(v);
}

TEST_F(ListBinding, BindingAnythingButAListRaisesAndBindsNothing) {
    ge::GameObject* other = ge::GameObject::Create("Other", canvas->transform());
    other->AddComponent<ge::RectTransform>();
    auto* widget = other->AddComponent<PirnEngine::Widget>();
    // The casts give both entries the same type, which the braced list needs to be iterated over.
    for (PirnEngine::BaseWidget* w : {static_cast<PirnEngine::BaseWidget*>(widget),
                                      static_cast<PirnEngine::BaseWidget*>(nullptr)}) {
        SCOPED_TRACE(w ? "a plain widget" : "none");
        View v;
        try {
            v.BindWidget(w);
            // This records the failure without throwing, so a bind that wrongly succeeds is
            // reported and the checks below still run.
            ADD_FAILURE() << "bound";
        } catch (const ge::SystemException& e) {
            EXPECT_STREQ(e.what(), "widget is not a ListWidget!");
        }
        EXPECT_EQ(v.listWidget.get(), nullptr);
        EXPECT_FALSE(v.bound());
        EXPECT_TRUE(v.items.empty());
        // Unbound, the rest does nothing.
        v.SetSourceData(Records(3));
        v.Refresh();
        v.Repaint(0);
        v.RepaintFromReverse(0);
        v.Repaint();
        v.SetSourceData(nullptr);
        EXPECT_TRUE(journal.empty());
    }
}

TEST_F(ListBinding, DataSetBeforeBindingGetsItsCountAtTheNextRefresh) {
    MakeList();
    View v;
    auto records = Records(10);
    v.SetSourceData(records);
    EXPECT_EQ(v.sourceData(), records);
    v.BindWidget(list);
    // Binding does not pass on the count of data set earlier. The list stays at 0 until Refresh
    // reads the 10 records.
    EXPECT_EQ(list->totalCount, 0);
    v.Refresh();
    EXPECT_EQ(list->totalCount, 10);
    v.Repaint(0);
    ExpectRowsFollowCells(v);

    // Without data the count is 0, and rows still learn their index.
    v.SetSourceData(nullptr);
    EXPECT_EQ(list->totalCount, 0);
    Take();
    // The count is set by hand, so the list fills cells although the view has no records. Eight
    // rows exist from the fill before, so three cells need no new one and the journal stays empty:
    // neither "enable" nor "data" is written.
    list->totalCount = 3;
    list->RefillCells(0);
    EXPECT_TRUE(Take().empty());
    ExpectRowsFollowCells(v, false);
}

TEST_F(ListBinding, TheListOutlivesItsView) {
    MakeList();
    // The view is held by pointer so that the test can destroy it while the list and its cells
    // live on.
    auto v = std::make_unique<View>();
    v->BindWidget(list);
    v->SetSourceData(Records(100));
    v->Repaint(0);
    v.reset();
    Take();
    // The list goes on without calling into the view that is gone.
    list->RefillCells(30);
    list->SetVerticalNormalizedPosition(0.8f);
    world.Step(3);
    EXPECT_TRUE(journal.empty());
    // The list still fills and recycles its cells; what ends with the view is only the calls to
    // the rows.
    EXPECT_EQ(content->childCount(), list->itemTypeEnd - list->itemTypeStart);
    EXPECT_GT(list->itemTypeStart, 30);
}

TEST_F(ListBinding, RebindingTakesTheViewOffTheListBefore) {
    ListWidget* first = MakeList();
    ListWidget* second = MakeList();
    auto v = std::make_unique<View>();
    v->BindWidget(first);
    v->SetSourceData(Records(100));
    v->Repaint(0);
    v->BindWidget(second);
    // The records stay with the view across the binding, but the second list has not been given
    // their count yet, so Refresh has to come before Repaint.
    v->Refresh();
    v->Repaint(10);
    ExpectRowsFollowCells(*v);
    Take();

    first->RefillCells(30);
    EXPECT_TRUE(Take().empty()) << "the first list still calls into the view";
    // Once the view is gone neither list may reach it (a use after free
    // before the first list was unhooked).
    v.reset();
    first->RefillCells(60);
    first->SetVerticalNormalizedPosition(0.8f);
    second->RefillCells(40);
    world.Step(3);
    EXPECT_TRUE(journal.empty());
}

TEST_F(ListBinding, BindingBackFindsTheRowsAndADestroyedListsRowsAreDropped) {
    ListWidget* first = MakeList();
    ge::RectTransform* firstContent = content;
    ListWidget* second = MakeList();
    View v;
    v.SetSourceData(Records(100));
    v.BindWidget(first);
    v.Refresh();
    v.Repaint(0);
    const size_t firstRows = v.items.size();
    v.BindWidget(second);
    v.Refresh();
    v.Repaint(0);
    // The view keeps the rows of both lists in one map, so the second list's share is the growth
    // since the first count.
    const size_t secondRows = v.items.size() - firstRows;
    ASSERT_GT(secondRows, 0u);
    Take();

    v.BindWidget(first);
    v.Refresh();
    v.Repaint(50);
    // Only "data" entries appear. A row made anew would have added an "enable" before its record.
    EXPECT_EQ(Take(), Data(50, 58)) << "the first list's cells keep their rows";
    list = first;
    content = firstContent;
    ExpectRowsFollowCells(v);

    ge::DestroyImmediate(first->gameObject());
    // Binding is the point at which rows of destroyed cells are dropped. The second list's rows,
    // made earlier, are kept, so exactly their number remains.
    v.BindWidget(second);
    EXPECT_EQ(v.items.size(), secondRows);
}

}  // namespace
