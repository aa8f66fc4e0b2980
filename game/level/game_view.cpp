/*
 * Drives the level screen's score, star and goal displays. BindWidget looks up the parts by path
 * and keeps them as handles; the setters then resolve each handle at the time of use, so a part
 * that is missing or destroyed shows up as an exception from Need or, for optional effects, is
 * skipped. SetPassType chooses the goal icon that LevelProcessCountChange later animates.
 * Particles run as coroutines, and the info panel's entrance is posted so that it can use the
 * laid-out sizes.
 */
#include "game/level/game_view.h"

#include <string>
#include <utility>

#include "gameengine/anim/particle_system.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/canvas/slider.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/routine.h"
#include "gameengine/core/transform.h"
#include "gameengine/render/renderer.h"
#include "gameengine/tween/shortcuts.h"
#include "gameengine/tween/tween.h"
#include "ui/tabs/tabs.h"

namespace RareDaros::Quillory::Game {

namespace {

constexpr const char* kInfoView = "InfoView";
constexpr const char* kScoreProcess = "InfoView/ScoreProcess";
constexpr const char* kLevelProcess = "InfoView/LevelProcess";
constexpr const char* kCount = "InfoView/LevelProcess/Count";
constexpr const char* kAllCount = "InfoView/LevelProcess/AllCount";
constexpr const char* kStarBar = "InfoView/ScoreProcess/StarProcess/Process";
constexpr const char* kScore = "InfoView/ScoreProcess/Score";
constexpr const char* kStar = "InfoView/ScoreProcess/StarProcess/Star";
constexpr const char* kBg = "Bg";
constexpr const char* kGoalParticle = "InfoView/LevelProcess/Particle";
constexpr const char* kDragonIcon = "InfoView/LevelProcess/ImageDragon";
constexpr const char* kClearIcon = "InfoView/LevelProcess/ImageClear";
constexpr const char* kBossIcon = "InfoView/LevelProcess/ImageBoss";
constexpr const char* kStarParticle = "InfoView/ScoreProcess/StarProcess/StarParticle";

constexpr int kStarMarks = 3;
constexpr float kStarMarkY = -20;
constexpr float kSlideSeconds = 0.5f;
constexpr float kPunchSeconds = 0.5f;

template <class T>
T* PartAt(ge::Transform* root, const std::string& path) {
    // A missing root, a missing child and a missing component all give null, so binding an
    // incomplete widget does not fail here; Need reports the gap when the part is used.
    ge::Transform* t = root ? root->Find(path) : nullptr;
    if (!t)
        return nullptr;
    if constexpr (std::is_same_v<T, ge::Transform>)
        return t;
    else
        return t->GetComponent<T>();
}

// The coroutine holds a handle, not a raw pointer, because the particle may be destroyed during
// the wait. It is resolved again before it is switched off.
ge::Routine PlayOnce(ge::Handle<ge::ParticleSystem> particle) {
    ge::ParticleSystem* p = particle.get();
    if (!p)
        co_return;
    const float seconds = p->main.duration;
    p->gameObject()->SetActive(true);
    // Activating the object may already have started the particle, so Play is called only if it is
    // not running.
    if (!p->isPlaying())
        p->Play();
    co_await ge::WaitForSeconds{seconds};
    if (ge::ParticleSystem* still = particle.get())
        still->gameObject()->SetActive(false);
}

std::string Decimal(int value) {
    return std::to_string(value);
}

}  // namespace

template <class T>
T* GameView::Need(const ge::Handle<T>& part, const char* path) const {
    T* p = part.get();
    if (!p)
        throw ge::NullReferenceException(ge::Format("GameView: no {0} in the widget", path));
    return p;
}

void GameView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    // Binding appends the marks, so without this a second binding would leave the old three in
    // front and the new ones at indexes 3 to 5.
    m_stars.clear();
    HotfixGroupView::BindWidget(baseWidget);
    ge::Transform* root = transform();
    m_infoView = PartAt<ge::Transform>(root, kInfoView);
    m_scoreProcess = PartAt<ge::RectTransform>(root, kScoreProcess);
    m_dragonProcess = PartAt<ge::RectTransform>(root, kLevelProcess);
    m_textLevelProcessCount = PartAt<ge::Text>(root, kCount);
    m_textAllLevelProcessCount = PartAt<ge::Text>(root, kAllCount);
    m_imgStarProcess = PartAt<ge::Slider>(root, kStarBar);
    m_starProcessRect = PartAt<ge::RectTransform>(root, kStarBar);
    m_textScore = PartAt<ge::Text>(root, kScore);
    // The index is added to the path, giving Star0 to Star2. A mark is stored even when its parts
    // are missing, so list positions keep matching star numbers.
    for (int i = 0; i < kStarMarks; ++i) {
        const std::string path = kStar + std::to_string(i);
        m_stars.push_back(
            {PartAt<ge::Transform>(root, path), PartAt<PirnEngine::TabWidget>(root, path)});
    }
    m_spriteBg = PartAt<ge::SpriteRenderer>(root, kBg);
    m_dragonParticle = PartAt<ge::ParticleSystem>(root, kGoalParticle);
    // No icon counts as shown after binding, as all three are hidden below. A leftover handle
    // would let LevelProcessCountChange animate an icon of the previous widget.
    m_passIcon = nullptr;
    m_dragonIcon = PartAt<ge::Transform>(root, kDragonIcon);
    m_clearIcon = PartAt<ge::Transform>(root, kClearIcon);
    m_bossIcon = PartAt<ge::Transform>(root, kBossIcon);
    m_starParticle = PartAt<ge::ParticleSystem>(root, kStarParticle);
    for (const auto* icon : {&m_dragonIcon, &m_clearIcon, &m_bossIcon}) {
        if (ge::Transform* t = icon->get())
            t->gameObject()->SetActive(false);
    }
}

void GameView::SetPassType(int passType) {
    if (ge::Transform* shown = m_passIcon.get())
        shown->gameObject()->SetActive(false);
    const ge::Handle<ge::Transform>& icon = passType == 1   ? m_clearIcon
                                            : passType == 2 ? m_bossIcon
                                                            : m_dragonIcon;
    const char* path = passType == 1 ? kClearIcon : passType == 2 ? kBossIcon : kDragonIcon;
    // Need may throw, so the icon is recorded as shown only after it has been activated.
    Need(icon, path)->gameObject()->SetActive(true);
    m_passIcon = icon;
}

void GameView::SetScore(int score, float starProcess) {
    Need(m_textScore, kScore)->SetText(Decimal(score));
    Need(m_imgStarProcess, kStarBar)->SetValue(starProcess);
}

void GameView::SetScore(int score, float starProcess, int starCount) {
    SetScore(score, starProcess);
    for (int i = 0; i < static_cast<int>(m_stars.size()); ++i)
        Need(m_stars[static_cast<size_t>(i)].tab, kStar)->DoChanged(i < starCount);
}

void GameView::SetStarProcessPosition(float star1Process, float star2Process) {
    ge::RectTransform* bar = Need(m_starProcessRect, kStarBar);
    // The list is empty until BindWidget has run, and this check keeps the loop below from reading
    // past its end.
    if (m_stars.size() < 2)
        throw ge::ArgumentOutOfRangeException("m_stars");
    const ge::Vector3 at = bar->localPosition();
    const float width = bar->rect().width;
    const float shares[2] = {star1Process, star2Process};
    // The bar and the marks have the same parent, so their local positions can be combined.
    // Subtracting 0.5 measures from the bar's middle: with the bar at x 10 and width 200, a share
    // of 0.75 gives 10 + 200 * 0.25 = 60, and a share of 0 gives -90.
    for (size_t i = 0; i < 2; ++i) {
        Need(m_stars[i].transform, kStar)
            ->SetLocalPosition({at.x + width * (shares[i] - 0.5f), kStarMarkY, at.z});
    }
}

void GameView::SetAllLevelProcessCount(int count) {
    Need(m_textAllLevelProcessCount, kAllCount)->SetText(Decimal(count));
}

void GameView::SetSaveLevelProcessCount(int count) {
    Need(m_textLevelProcessCount, kCount)->SetText(Decimal(count));
}

void GameView::LevelProcessCountChange(int passType, int count) {
    SetSaveLevelProcessCount(count);
    if (passType == 1)
        return;
    if (ge::Transform* icon = m_passIcon.get()) {
        // A punch still running is finished first, so the new one starts from the icon's resting
        // scale and not from a distorted one when goal steps follow quickly.
        ge::Tween::CompleteTweensOf(icon);
        ge::DOPunchScale(icon, {1.05f, 0.95f, 0}, kPunchSeconds, 10, 2).SetEase(ge::Ease::OutBack);
    }
    PlayParticleForOnce(Need(m_dragonParticle, kGoalParticle));
}

ge::Transform* GameView::GetStarPosition(int index) const {
    if (index < 0 || index >= static_cast<int>(m_stars.size()))
        throw ge::ArgumentOutOfRangeException("index");
    // The result can be null if the mark was not found or is gone, so callers must test it, as
    // OnScoreAddEvent does.
    return m_stars[static_cast<size_t>(index)].transform.get();
}

void GameView::SetStarCount(int starCount) {
    // Counts start at 1 because starCount - 1 is used as an index: 2 stars place the particle at
    // mark 1. The check comes before anything is changed.
    if (starCount < 1 || starCount > static_cast<int>(m_stars.size()))
        throw ge::ArgumentOutOfRangeException("starCount");
    ge::ParticleSystem* particle = Need(m_starParticle, kStarParticle);
    ge::Transform* mark = Need(m_stars[static_cast<size_t>(starCount - 1)].transform, kStar);
    // The particle and the marks are siblings in the widget, so the local position can be copied
    // directly.
    particle->transform()->SetLocalPosition(mark->localPosition());
    PlayParticleForOnce(particle);
    for (int i = 0; i < static_cast<int>(m_stars.size()); ++i)
        Need(m_stars[static_cast<size_t>(i)].tab, kStar)->DoChanged(i < starCount);
}

void GameView::PlayParticleForOnce(ge::ParticleSystem* particle) {
    StartCoroutine(PlayOnce(particle));
}

void GameView::ShowInfo() {
    Need(m_infoView, kInfoView)->gameObject()->SetActive(true);
}

void GameView::HideInfo() {
    Need(m_infoView, kInfoView)->gameObject()->SetActive(false);
}

void GameView::DoShowInfo() {
    ShowInfo();
    // The halves' widths are current only after the panel's next layout.
    Post([score = m_scoreProcess, goal = m_dragonProcess] {
        auto slide = [](ge::RectTransform* half, float side) {
            if (!half)
                return;
            // An unfinished slide is completed before the position is read; otherwise a point
            // halfway would become the new resting place.
            ge::Tween::CompleteTweensOf(half);
            const ge::Vector3 rest = half->localPosition();
            ge::Vector3 from = rest;
            // The side gives the direction: with rest x 100 and width 300, -1 starts at -200 and 1
            // starts at 400, and both slide back to 100.
            from.x += side * half->rect().width;
            half->SetLocalPosition(from);
            ge::DOLocalMove(half, rest, kSlideSeconds).SetEase(ge::Ease::OutBack);
        };
        slide(score.get(), -1);
        slide(goal.get(), 1);
    });
}

void GameView::SetSpriteBg(std::shared_ptr<ge::Sprite> sprite) {
    Need(m_spriteBg, kBg)->SetSprite(std::move(sprite));
}

}  // namespace RareDaros::Quillory::Game
