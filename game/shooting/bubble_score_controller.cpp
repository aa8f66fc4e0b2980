/*
 * Shows floating score numbers in the colour of the bubbles that earned them. The controller picks
 * a handler by colour code and converts the position to its container's space; the handler takes a
 * popup from its pool, writes the number as a row of digit sprites and runs a banner sequence that
 * fades it. When the sequence completes, the popup goes back to the pool, hidden and at its
 * original scale. Popups are copies of a template node found under the container.
 */
#include "game/shooting/bubble_score_controller.h"

#include <string>

#include "game/shooting/effect_handlers.h"
#include "game/shooting/effect_handlers_banners.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/log.h"
#include "gameengine/render/renderer.h"
#include "gameengine/render/texture.h"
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

GE_REGISTER(ScoreDigits, "RareDaros.Quillory.Game.ScoreDigits")
    .Field("glyphs", &ScoreDigits::glyphs)
    .Field("advance", &ScoreDigits::advance)
    .Field("sortingOrder", &ScoreDigits::sortingOrder);

// Rebuilds the row for a new number, reusing its cells. A character that is not a digit, or whose
// sprite fails to load, takes no cell, so the remaining digits close up. A failed load leaves its
// slot null and is tried again the next time that digit appears.
void ScoreDigits::SetText(const std::string& digits) {
    text_ = digits;
    ge::Transform* row = transform();
    // Children of the row are its digit cells only.
    std::vector<std::shared_ptr<ge::Sprite>> shownSprites;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            ge::Log::Warning(std::string("no score glyph for '") + c + "'");
            continue;
        }
        // Held here: the resource cache keeps a sprite only while someone holds it.
        std::shared_ptr<ge::Sprite>& sprite = sprites_[static_cast<size_t>(c - '0')];
        if (!sprite)
            sprite = ge::Resources::Load<ge::Sprite>(glyphs + c);
        if (sprite)
            shownSprites.push_back(sprite);
    }
    shown_ = static_cast<int>(shownSprites.size());
    // Cells are added but never removed: after "1250", showing "30" keeps four cells and switches
    // the last two off.
    while (row->childCount() < shown_) {
        ge::GameObject* cell =
            ge::GameObject::Create("Digit" + std::to_string(row->childCount()), row);
        cell->AddComponent<ge::SpriteRenderer>();
    }
    // Centres the row on its node: three digits with an advance of 20 sit at -20, 0 and 20, two at
    // -10 and 10.
    const float left = -advance * static_cast<float>(shown_ - 1) / 2;
    for (int i = 0; i < row->childCount(); ++i) {
        ge::Transform* cell = row->GetChild(i);
        const bool used = i < shown_;
        cell->gameObject()->SetActive(used);
        if (!used)
            continue;
        cell->SetLocalPosition({left + advance * static_cast<float>(i), 0, 0});
        if (auto* r = cell->gameObject()->GetComponent<ge::SpriteRenderer>()) {
            r->SetSprite(shownSprites[static_cast<size_t>(i)]);
            r->SetSortingOrder(sortingOrder);
            // New text takes the current alpha, so changing the number in mid-fade does not make
            // it opaque again.
            r->SetColor({1, 1, 1, alpha_});
        }
    }
}

void ScoreDigits::SetAlpha(float a) {
    alpha_ = a;
    ge::Transform* row = transform();
    for (int i = 0; i < shown_ && i < row->childCount(); ++i) {
        if (auto* r = row->GetChild(i)->gameObject()->GetComponent<ge::SpriteRenderer>())
            r->SetColor({1, 1, 1, a});
    }
}

void BubbleScore::Init(ge::Transform* transform) {
    TfObject::Init(transform);
    if (ge::GameObject* node = gameObject())
        digits_ = node->GetComponent<ScoreDigits>();
}

void BubbleScore::SetScore(int score) {
    if (ScoreDigits* row = digits_.get())
        row->SetText(std::to_string(score));
}

// The pool's factory captures this and reads source_ unchecked, so the handler must stay at one
// address and nothing may be taken from the pool without a template. A null source therefore
// returns before Prewarm, and PlayScore tests source_ first.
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
    scorePool_.Prewarm(initCount);
}

// Running sequences share this flag and test it on completion, so one that outlives the handler
// does not touch the destroyed pool.
BubbleScoreHandler::~BubbleScoreHandler() {
    *alive_ = false;
}

// The colour argument is unnamed because choosing this handler already settled it.
void BubbleScoreHandler::PlayScore(int score, int, ge::Vector3 localPosition) {
    if (!source_)
        return;
    std::shared_ptr<BubbleScore> popup = TakeAlive(scorePool_);
    ge::Transform* node = popup->transform();
    popup->gameObject()->SetActive(true);
    // Behind the popups already showing.
    node->SetAsFirstSibling();
    ScoreDigits* row = popup->digits();
    // A reused popup ended its last run faded to 0, and SetScore paints with the stored alpha, so
    // the number would stay invisible without this reset.
    if (row)
        row->SetAlpha(1);
    node->SetLocalPosition(localPosition);
    popup->SetScore(score);
    // Read before the sequence starts, so the popup can get this scale back before its next use.
    const ge::Vector3 rest = node->localScale();
    ge::Handle<ScoreDigits> held(row);
    // Supplies the fade step. If the digits are gone, an empty tween of the same length d keeps
    // the step's duration unchanged.
    ge::Sequence s = BannerSequence(node, localPosition, rest, [held, node](float d) {
        if (ScoreDigits* t = held.get())
            return ge::DOFade(t, 0.0f, d);
        return ge::Tween::To([] { return 0.0f; }, [](float) {}, 0.0f, d).SetTarget(node);
    });
    // The flag is tested before any member is touched. Capturing popup keeps it alive until the
    // sequence ends.
    s.OnComplete([this, alive = alive_, popup, rest] {
        if (!*alive || !popup->gameObject())
            return;
        scorePool_.Release(popup);
        popup->gameObject()->SetActive(false);
        popup->transform()->SetLocalScale(rest);
    });
}

// Builds one handler per template found. A missing template only costs its own colour: that code
// gets no handler, and PlayScore logs its scores instead of showing them.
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
    // A colour of 0 or below means no particular one, so one is drawn. A positive code outside the
    // table's 1 to 5 is not replaced and ends in the warning below.
    if (color <= 0)
        color = ge::GlobalRandom().Range(1, 6);
    BubbleScoreHandler* player = handler(color);
    ge::Transform* container = transform_.get();
    if (!player || !container) {
        ge::Log::Warning("no floating score of colour " + std::to_string(color) + "; " +
                         std::to_string(score) + " not shown");
        return;
    }
    // Popups are created beside their template, directly under the container, so the world
    // position has to be turned into the container's local space.
    player->PlayScore(score, color, container->InverseTransformPoint(position));
}

}  // namespace RareDaros::Quillory::Game
