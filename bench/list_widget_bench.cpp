// Scrolling a vertical recycling list of 10,000 records bound to rows, one
// step at a time: the cost of a step, and how many cells are alive while the
// list goes through all of them (a view's worth and the rows past its ends,
// whatever the list's length).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/layout.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/game_object.h"
#include "gameengine/testing/testing.h"
#include "ui/views/list_binding.h"
#include "ui/widgets/list_widget_orientations.h"

namespace {

constexpr int kRecords = 10000;
constexpr float kCell = 40;
constexpr float kView = 300;

struct Record {
    int id = 0;
};

class Row : public PirnEngine::HotFixedListElement<Record> {
public:
    void OnEnable() override {
        label = transform->Find("Label")->gameObject()->GetComponent<ge::Text>();
    }
    void OnDataChanged(Record r) override { label->SetText("Record " + std::to_string(r.id)); }
    ge::Text* label = nullptr;
};

// A 300-unit view of 40-unit cells (an image and a text each) on a headless
// canvas, bound to the records and filled from the first.
struct ListScene {
    ListScene() {
        ge::GameObject* canvas = ge::GameObject::Create("Canvas");
        canvas->AddComponent<ge::RectTransform>();
        canvas->AddComponent<ge::Canvas>();
        ge::GameObject* node = ge::GameObject::Create("List", canvas->transform());
        node->SetActive(false);
        auto* view = node->AddComponent<ge::RectTransform>();
        view->SetAnchorMin({0, 0});
        view->SetAnchorMax({0, 0});
        view->SetPivot({0, 0});
        view->SetAnchoredPosition({100, 100});
        view->SetSizeDelta({400, kView});
        node->AddComponent<ge::Image>();
        list = node->AddComponent<PirnEngine::ListWidgetVertical>();
        ge::GameObject* contentGo = ge::GameObject::Create("Content", node->transform());
        content = contentGo->AddComponent<ge::RectTransform>();
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 0});
        auto* group = contentGo->AddComponent<ge::VerticalLayoutGroup>();
        group->SetChildControlWidth(true);
        group->SetChildControlHeight(true);
        group->SetChildForceExpandHeight(false);
        contentGo->AddComponent<ge::ContentSizeFitter>()->SetVerticalFit(
            ge::ContentSizeFitter::FitMode::PreferredSize);
        ge::GameObject* cellGo = ge::GameObject::Create("Cell", content);
        auto* cell = cellGo->AddComponent<ge::RectTransform>();
        cell->SetSizeDelta({400, kCell});
        cellGo->AddComponent<ge::LayoutElement>()->SetPreferredHeight(kCell);
        cellGo->AddComponent<ge::Image>();
        ge::GameObject* labelGo = ge::GameObject::Create("Label", cell);
        auto* label = labelGo->AddComponent<ge::RectTransform>();
        label->SetAnchorMin({0, 0});
        label->SetAnchorMax({1, 1});
        label->SetSizeDelta({0, 0});
        labelGo->AddComponent<ge::Text>()->SetFontSize(18);
        list->m_content = content;
        list->m_item = cell;
        static_cast<PirnEngine::BaseWidget*>(list)->Init();
        node->SetActive(true);
        world.Step();

        auto records = std::make_shared<std::vector<Record>>();
        for (int i = 0; i < kRecords; ++i)
            records->push_back({i});
        binding.BindWidget(list);
        binding.SetSourceData(records);
        binding.Repaint(0);
        world.Step(2);
    }

    // The next position, a third of a cell further, turning at the ends.
    float Next() {
        const float step = kCell / 3 / (kRecords * kCell - kView);
        position += direction * step;
        if (position > 1 || position < 0) {
            direction = -direction;
            position = std::clamp(position, 0.0f, 1.0f);
        }
        return position;
    }
    void Count() { maxLive = std::max(maxLive, content->childCount()); }
    void Report(benchmark::State& state) const {
        state.counters["live_cells"] = maxLive;
        state.counters["cells_made"] = static_cast<double>(binding.items.size());
        state.counters["bound_cells"] = kView / kCell + 2 * (list->threshold / kCell) + 2;
    }

    ge::testing::World world;
    PirnEngine::ListWidget* list = nullptr;
    ge::RectTransform* content = nullptr;
    PirnEngine::HotFixedListWidgetBrige<Row, Record> binding;
    float position = 0;
    float direction = 1;
    int maxLive = 0;
};

// One normalized-position step: rows added below and dropped above, the
// rows' texts set, the content's layout forced when the rows changed.
void BM_ListScrollStep(benchmark::State& state) {
    ListScene s;
    for (auto _ : state) {
        s.list->SetVerticalNormalizedPosition(s.Next());
        s.Count();
    }
    s.Report(state);
}
BENCHMARK(BM_ListScrollStep)->Unit(benchmark::kMicrosecond);

// The same step followed by a whole undrawn frame (the list's end-of-frame
// update, the canvas update and its layout).
void BM_ListScrollStepAndFrame(benchmark::State& state) {
    ListScene s;
    for (auto _ : state) {
        s.list->SetVerticalNormalizedPosition(s.Next());
        s.world.Step();
        s.Count();
    }
    s.Report(state);
}
BENCHMARK(BM_ListScrollStepAndFrame)->Unit(benchmark::kMicrosecond);

// A frame of a flung list: inertia moves the content, rows follow.
void BM_ListFlingFrame(benchmark::State& state) {
    ListScene s;
    s.list->SetMovementType(PirnEngine::ListWidget::MovementType::Unrestricted);
    float speed = 1500;
    for (auto _ : state) {
        if (s.list->velocity().y == 0) {
            // Turn before either end; 1500/s travels about 750 units.
            const bool nearEnd = s.list->itemTypeEnd > kRecords - 40;
            const bool nearStart = s.list->itemTypeStart < 40;
            if (nearEnd)
                speed = -1500;
            else if (nearStart)
                speed = 1500;
            s.list->SetVelocity({0, speed});
        }
        s.world.Step();
        s.Count();
    }
    s.Report(state);
}
BENCHMARK(BM_ListFlingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
