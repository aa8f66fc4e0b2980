#include "game/shooting/bubble_score_controller.h"

#include <string>

#include "game/shooting/effect_handlers.h"
#include "game/shooting/effect_handlers_banners.h"
#include "gameengine/core/api.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/log.h"
#include "gameengine/render/text_mesh.h"
#include "gameengine/tween/shortcuts.h"

namespace RareDaros::Quillory::Game {

namespace {

struct ColourRow {
    int color;
    const char* name;
};
constexpr ColourRow kColours[] = {
    {3, "RedScore"}, {5, "YellowScore"}, {4, "GreenScore"}, {1, "BlueScore"}, {2, "PurpleScore"},
};

}  // namespace

void BubbleScore::Init(ge::Transform* transform) {
    TfObject::Init(transform);
    if (ge::GameObject* node = gameObject())
        text_ = node->GetComponentInChildren<ge::TextMesh>(true);
}

void BubbleScore::SetScore(int score) {
    if (ge::TextMesh* label = text_.get())
        label->SetText(std::to_string(score));
}

BubbleScoreHandler::BubbleScoreHandler(ge::Transform* source, int initCount)
    : source_(source),
      scorePool_(
          [this] {
              ge::Transform* s = source_.get();
              ge::GameObject* copy = ge::Instantiate(s->gameObject(), s->parent(), false);
              copy->transform()->SetLocalScale(s->localScale());
              return Common::TfObject::Make<BubbleScore>(copy->transform());
          },
          nullptr) {
    if (!source)
        return;
    source->gameObject()->SetActive(false);
    std::vector<std::shared_ptr<BubbleScore>> made;
    for (int i = 0; i < initCount; ++i)
        made.push_back(scorePool_.Get());
    for (const auto& popup : made)
        scorePool_.Release(popup);
}

BubbleScoreHandler::~BubbleScoreHandler() {
    *alive_ = false;
}

void BubbleScoreHandler::PlayScore(int score, int, ge::Vector3 localPosition) {
    if (!source_)
        return;
    std::shared_ptr<BubbleScore> popup = TakeAlive(scorePool_);
    ge::Transform* node = popup->transform();
    popup->gameObject()->SetActive(true);
    // Behind the popups already showing.
    node->SetAsFirstSibling();
    ge::TextMesh* label = popup->text();
    if (label) {
        ge::Color c = label->color();
        c.a = 1;
        label->SetColor(c);
    }
    node->SetLocalPosition(localPosition);
    popup->SetScore(score);
    const ge::Vector3 rest = node->localScale();
    ge::Handle<ge::TextMesh> held(label);
    ge::Sequence s = BannerSequence(node, localPosition, rest, [held, node](float d) {
        if (ge::TextMesh* t = held.get())
            return ge::DOFade(t, 0.0f, d);
        return ge::Tween::To([] { return 0.0f; }, [](float) {}, 0.0f, d).SetTarget(node);
    });
    s.OnComplete([this, alive = alive_, popup, rest] {
        if (!*alive || !popup->gameObject())
            return;
        scorePool_.Release(popup);
        popup->gameObject()->SetActive(false);
        popup->transform()->SetLocalScale(rest);
    });
}

BubbleScoreController::BubbleScoreController(ge::Transform* transform) : transform_(transform) {
    for (const ColourRow& row : kColours) {
        ge::Transform* source = transform ? transform->Find(row.name) : nullptr;
        if (!source) {
            ge::Log::Warning(std::string("score template \"") + row.name + "\" is missing");
            continue;
        }
        effectHandlers_[row.color] = std::make_unique<BubbleScoreHandler>(source);
    }
}

BubbleScoreController::~BubbleScoreController() = default;

BubbleScoreHandler* BubbleScoreController::handler(int color) const {
    auto it = effectHandlers_.find(color);
    return it == effectHandlers_.end() ? nullptr : it->second.get();
}

void BubbleScoreController::PlayScore(int score, int color, ge::Vector3 position) {
    if (color <= 0)
        color = ge::GlobalRandom().Range(1, 6);
    BubbleScoreHandler* player = handler(color);
    ge::Transform* container = transform_.get();
    if (!player || !container) {
        ge::Log::Warning("no floating score of colour " + std::to_string(color) + "; " +
                         std::to_string(score) + " not shown");
        return;
    }
    player->PlayScore(score, color, container->InverseTransformPoint(position));
}

}  // namespace RareDaros::Quillory::Game
