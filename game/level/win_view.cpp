/*
 * Runs the result panel as two independent routines, one counting the score and one revealing the
 * stars and then the badge, while tweens do the scaling and fading. Show stops what an earlier
 * showing left running, resets the visible pieces and starts both; Close goes through the same
 * StopReveals. A star's finished scale tween starts its particle burst, a routine the star itself
 * keeps. BindWidget has to run before Show, since it gives the stars their nodes.
 */
#include "game/level/win_view.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "gameengine/anim/particle_system.h"
#include "gameengine/canvas/button.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/transform.h"
#include "gameengine/tween/shortcuts.h"
#include "gameengine/tween/tween.h"

namespace RareDaros::Quillory::Game {

namespace {

void SetAlpha(ge::Image* image, float alpha) {
    if (!image)
        return;
    ge::Color c = image->color();
    c.a = alpha;
    image->SetColor(c);
}

void SetActive(ge::Component* component, bool value) {
    if (component)
        component->gameObject()->SetActive(value);
}

}  // namespace

// ---- Star

WinView::Star::~Star() = default;

void WinView::Star::Init(ge::Transform* node) {
    TfObject::Init(node);
    image = node ? node->GetComponent<ge::Image>() : nullptr;
    ge::Transform* particle = node ? node->Find("StarParticle") : nullptr;
    particleSystem = particle ? particle->GetComponent<ge::ParticleSystem>() : nullptr;
}

// Stopping first keeps the delayed switch-off of an earlier burst from cutting the new one short.
void WinView::Star::PlayParticle() {
    StopParticle();
    if (ge::ParticleSystem* particle = particleSystem.get())
        m_particlePlayRoutine = StartCoroutine(PlayParticleForOnce(particle));
}

void WinView::Star::StopParticle() {
    if (ge::RoutineHandle running = std::exchange(m_particlePlayRoutine, {}))
        StopCoroutine(running);
    // A burst cut short leaves nothing on to show at the next reveal.
    SetActive(particleSystem.get(), false);
}

ge::Routine WinView::Star::PlayParticleForOnce(ge::ParticleSystem* particle) {
    // Held by handle because the particle system may be destroyed during the wait; a duration of 1
    // s switches it off after 1.3 s.
    ge::Handle<ge::ParticleSystem> held = particle;
    const float duration = particle->main.duration;
    particle->gameObject()->SetActive(true);
    co_await ge::WaitForSeconds{duration + 0.3f};
    SetActive(held.get(), false);
}

// ---- WinView

WinView::WinView() {
    // The vector is not changed after this, so the raw Star pointer captured in RevealStar stays
    // valid as long as the view.
    for (int i = 0; i < kStarCount; ++i)
        m_stars.push_back(std::make_unique<Star>());
}

WinView::~WinView() = default;

void WinView::BindWidget(PirnEngine::BaseWidget* widget) {
    HotFixedView::BindWidget(widget);
    m_tfNewRecord = FindChild<ge::Image>("Content/NewRecord");
    CheckComponent(m_tfNewRecord.get(), "Content/NewRecord");
    for (int i = 0; i < kStarCount; ++i) {
        const std::string path = "Content/Stars/Stars" + std::to_string(i);
        ge::Transform* node = transform()->Find(path);
        CheckComponent(node, path);
        m_stars[i]->Init(node);
    }
    m_textScore = FindText("Content/Score/Text");
    m_btnNext = SetButtonListener("Content/BtnNext", [this] { OnNext(); });
    m_btnConfirm = SetButtonListener("Content/BtnConfirm", [this] { OnNext(); });
    SetButtonListener("Content/Close", [this] { OnClose(); });
}

void WinView::Show(bool isLastLevel, int score, int starCount, bool newRecord,
                   ge::Action<> nextCallback, ge::Action<> closeCallback) {
    // Each showing starts from the beginning.
    StopReveals();
    SetActive(m_tfNewRecord.get(), false);
    SetActive(m_btnConfirm.get(), isLastLevel);
    SetActive(m_btnNext.get(), !isLastLevel);
    HotFixedView::Show();
    m_nextLevelCallback = std::move(nextCallback);
    m_closeCallback = std::move(closeCallback);
    buttonsArmed_ = true;
    m_scoreShowRountine = StartCoroutine(DoScore(score));
    // Must come before DoShowStar starts, because that routine activates star 0 ahead of its first
    // wait.
    for (auto& star : m_stars)
        SetActive(star->transform(), false);
    m_starShowRoutine = StartCoroutine(DoShowStar(starCount, newRecord));
}

void WinView::Close() {
    StopReveals();
    buttonsArmed_ = false;
    HotFixedView::Close();
}

// The routines stop before the tweens are killed, so neither can start a new tween behind the
// cleanup.
void WinView::StopReveals() {
    if (ge::RoutineHandle running = std::exchange(m_scoreShowRountine, {}))
        StopCoroutine(running);
    if (ge::RoutineHandle running = std::exchange(m_starShowRoutine, {}))
        StopCoroutine(running);
    // Killed without completing: no sound or burst of a cut reveal plays.
    if (ge::Image* badge = m_tfNewRecord.get()) {
        // Two kills are needed because the scale tween runs on the transform and the fade on the
        // image.
        ge::Tween::KillTweensOf(badge->transform());
        ge::Tween::KillTweensOf(badge);
    }
    for (auto& star : m_stars) {
        ge::Tween::KillTweensOf(star->transform());
        ge::Tween::KillTweensOf(star->image.get());
        star->StopParticle();
    }
}

int WinView::ScoreAtStep(int score, int step) {
    if (step >= kScoreSteps)
        return score;
    // Counted by step rather than summed, so the count has exactly 25 steps
    // and ends on the score itself.
    return static_cast<int>(std::lround(static_cast<double>(score) * step / kScoreSteps));
}

ge::Routine WinView::DoScore(int score) {
    ge::Text* text = m_textScore.get();
    if (!text)
        co_return;
    ge::Handle<ge::Text> held = text;
    text->SetText("0");
    // A score of 0 or less skips the loop and leaves "0" standing. Otherwise the full score
    // appears after 24 waits, about 0.48 s in.
    for (int step = 1; score > 0 && step <= kScoreSteps; ++step) {
        if (ge::Text* t = held.get())
            t->SetText(std::to_string(ScoreAtStep(score, step)));
        co_await ge::WaitForSeconds{kScoreStepTime};
    }
    m_scoreShowRountine = {};
}

void WinView::RevealStar(Star& star) {
    ge::Transform* node = star.transform();
    if (!node)
        return;
    node->gameObject()->SetActive(true);
    node->SetLocalScale({kRevealScale, kRevealScale, 1});
    SetAlpha(star.image.get(), kRevealAlpha);
    // The tween can outlive the view, which owns the star, so the completion checks this before
    // touching it.
    std::weak_ptr<bool> alive = alive_;
    Star* target = &star;
    ge::DOScale(node, 1.0f, kRevealTime).SetEase(6).OnComplete([alive, target] {
        if (alive.expired())
            return;
        PlaySfx("star_get");
        target->PlayParticle();
    });
    if (ge::Image* image = star.image.get())
        ge::DOFade(image, 1.0f, kRevealTime);
}

ge::Routine WinView::DoShowStar(int starCount, bool newRecord) {
    // Caps the count at the stars that exist; zero or less skips the loop. Three stars start at 0,
    // 0.6 and 1.2 s, and the badge at 1.8 s.
    const int shown = std::min(starCount, static_cast<int>(m_stars.size()));
    for (int i = 0; i < shown; ++i) {
        RevealStar(*m_stars[i]);
        co_await ge::WaitForSeconds{kStarInterval};
    }
    m_starShowRoutine = {};
    ge::Image* badge = m_tfNewRecord.get();
    if (!newRecord || !badge)
        co_return;
    ge::Transform* node = badge->transform();
    node->gameObject()->SetActive(true);
    node->SetLocalScale({kRevealScale, kRevealScale, 1});
    SetAlpha(badge, kRevealAlpha);
    ge::DOScale(node, 1.0f, kRevealTime).SetEase(5).OnComplete([] { PlaySfx("combe2"); });
    ge::DOFade(badge, 1.0f, kRevealTime);
}

void WinView::OnNext() {
    if (!buttonsArmed_)
        return;
    // Disarmed before the callback runs, so a callback that shows the panel again leaves it armed.
    buttonsArmed_ = false;
    if (m_nextLevelCallback)
        m_nextLevelCallback();
}

void WinView::OnClose() {
    if (!buttonsArmed_)
        return;
    buttonsArmed_ = false;
    if (m_closeCallback)
        m_closeCallback();
}

}  // namespace RareDaros::Quillory::Game
