#pragma once
// WinView: the result panel of a won level. The score counts up, the
// earned stars appear one after another (each with "star_get" and a burst
// of particles), a new-record badge follows when the level's best was
// beaten, and the buttons leave the level.
//
// One class for the three goals: the level module builds it on the widget
// "WinClearView", "WinBossView" or "WinDragonView". Paths:
// "Content/NewRecord" (ge::Image), "Content/Stars/Stars0".."Stars2" (each a
// ge::Image with a child "StarParticle" holding a ge::ParticleSystem),
// "Content/Score/Text", "Content/BtnConfirm", "Content/BtnNext",
// "Content/Close" (ge::Buttons).
//
// Timing from Show: the score counts in 25 steps 0.02 s apart; star i
// starts at 0.6 i s (scale 3 to 1 with ease 6 and alpha 0.5 to 1 in 0.4 s,
// then the sound and the burst); the badge starts 0.6 s after the last
// star (at once without stars): scale 3 to 1 with ease 5, alpha 0.5 to 1,
// then "combe2".
//
// Buttons act once per showing: the first tap of next, confirm or close
// runs its callback, and every later tap does nothing until the next Show.
// Close stops the reveals, the tweens and the bursts. Main thread only.

#include <array>
#include <memory>
#include <vector>

#include "game/common/tf_object.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/routine.h"
#include "ui/views/hotfixed_view.h"

namespace ge {
class Button;
class Image;
class ParticleSystem;
class Text;
}  // namespace ge

namespace RareDaros::Quillory::Game {

class WinView : public PirnEngine::HotFixedView {
public:
    // One star of the panel.
    class Star : public Common::TfObject {
    public:
        Star() = default;
        ~Star() override;

        // The base binding, then the image on the node and the particle
        // system on "StarParticle" (either may be missing: null).
        void Init(ge::Transform* transform) override;

        // Starts the burst on the star's own particle system and keeps it.
        void PlayParticle();
        // Stops the kept burst, if any, and switches its particles off.
        void StopParticle();
        // Switches the particles on, waits their duration + 0.3 s, then
        // switches them off.
        ge::Routine PlayParticleForOnce(ge::ParticleSystem* particle);

        ge::Handle<ge::Image> image;
        ge::Handle<ge::ParticleSystem> particleSystem;

    private:
        ge::RoutineHandle m_particlePlayRoutine;
    };

    // Seconds and sizes of the reveal.
    static constexpr float kScoreStepTime = 0.02f;
    static constexpr int kScoreSteps = 25;
    static constexpr float kStarInterval = 0.6f;
    static constexpr float kRevealTime = 0.4f;
    static constexpr float kRevealScale = 3.0f;
    static constexpr float kRevealAlpha = 0.5f;
    static constexpr int kStarCount = 3;

    // Makes the three stars (unbound until the widget is).
    WinView();
    ~WinView() override;

    void BindWidget(PirnEngine::BaseWidget* widget) override;

    using HotFixedView::Close;
    using HotFixedView::Show;
    // Hides the badge and the stars, shows confirm (last level) or next,
    // shows the panel (plain show), keeps both callbacks and starts both
    // reveals from the beginning.
    void Show(bool isLastLevel, int score, int starCount, bool newRecord, ge::Action<> nextCallback,
              ge::Action<> closeCallback);
    // Stops the reveals, kills the badge's and the stars' tweens, stops the
    // bursts and closes the panel (plain close).
    void Close();

    ge::Routine DoScore(int score);
    ge::Routine DoShowStar(int starCount, bool newRecord);

    // The score text of step `step` (1..25) of a count to `score`: the
    // running value rounded to the nearest integer, halves away from zero.
    static int ScoreAtStep(int score, int step);

    const std::vector<std::unique_ptr<Star>>& stars() const { return m_stars; }

private:
    void OnNext();
    void OnClose();
    void RevealStar(Star& star);
    void StopReveals();

    ge::Handle<ge::Image> m_tfNewRecord;
    std::vector<std::unique_ptr<Star>> m_stars;
    ge::Handle<ge::Text> m_textScore;
    ge::Action<> m_nextLevelCallback;
    ge::Action<> m_closeCallback;
    ge::Handle<ge::Button> m_btnConfirm;
    ge::Handle<ge::Button> m_btnNext;
    ge::RoutineHandle m_starShowRoutine;
    ge::RoutineHandle m_scoreShowRountine;
    // Cleared by the first button of a showing; set again by Show.
    bool buttonsArmed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace RareDaros::Quillory::Game
