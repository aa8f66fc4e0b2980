#pragma once
// GameView: the level screen, a group view over the widget "GameView". It
// is the parent of the level's panels (child views by path: "MenuView",
// "MaskView", "QuitConfirmView", "WinEffectView", "CancelPropsView",
// "GuideSignView") and the head-up display: the score with its star bar and
// three star marks, the goal counter with the goal's icon, and the
// background sprite.
//
// Binding (BindWidget, or HotFixedBaseView::Create<GameView>) finds every
// part by its path under the widget's root:
//   "InfoView"                                    the info panel
//   "InfoView/ScoreProcess"                       its score half
//   "InfoView/ScoreProcess/Score"                 score text
//   "InfoView/ScoreProcess/StarProcess/Process"   star bar (slider, 0..1)
//   "InfoView/ScoreProcess/StarProcess/Star0..2"  star marks (a TabWidget each)
//   "InfoView/ScoreProcess/StarProcess/StarParticle"
//   "InfoView/LevelProcess"                       its goal half
//   "InfoView/LevelProcess/Count", ".../AllCount" goal texts
//   "InfoView/LevelProcess/ImageDragon", "ImageClear", "ImageBoss"
//   "InfoView/LevelProcess/Particle"              played at each goal step
//   "Bg"                                          background sprite renderer
// The three goal icons are hidden when bound. A part missing from the
// widget leaves its field empty; an operation that needs it then throws
// ge::NullReferenceException naming the path, rather than crashing.
//
// The module owns the view; the view holds its parts by handle. Main thread
// only.

#include <memory>
#include <vector>

#include "gameengine/core/object.h"
#include "ui/views/hotfixed_view.h"

namespace ge {
class ParticleSystem;
class RectTransform;
class Slider;
class Sprite;
class SpriteRenderer;
class Text;
class Transform;
}  // namespace ge

namespace PirnEngine {
class TabWidget;
}

namespace RareDaros::Quillory::Game {

class GameView : public PirnEngine::HotfixGroupView {
public:
    // A star mark and its on/off tab (on: lit).
    struct StarItem {
        ge::Handle<ge::Transform> transform;
        ge::Handle<PirnEngine::TabWidget> tab;
    };

    GameView() = default;
    ~GameView() override = default;

    // The group view's binding, then finds every part above and hides the
    // three goal icons.
    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;

    // Hides the icon shown now; shows the one of the pass type: 1 clear,
    // 2 boss, anything else dragon.
    void SetPassType(int passType);
    // Score text and the star bar's value.
    void SetScore(int score, float starProcess);
    // As above; star mark i is lit exactly when i < starCount.
    void SetScore(int score, float starProcess, int starCount);
    // Marks 0 and 1 at the bar's x plus its width times (share - 0.5), at
    // y -20 and the bar's z; mark 2 stays where the widget puts it.
    void SetStarProcessPosition(float star1Process, float star2Process);
    void SetAllLevelProcessCount(int count);
    void SetSaveLevelProcessCount(int count);
    // Goal count text; unless passType is 1, punches the goal icon's scale
    // and plays the goal particle once.
    void LevelProcessCountChange(int passType, int count);
    // The transform of star mark `index` (ge::ArgumentOutOfRangeException
    // outside 0..2).
    ge::Transform* GetStarPosition(int index) const;
    // starCount 1..3 (else ge::ArgumentOutOfRangeException, nothing
    // changed): the star particle moves to mark starCount - 1 and plays
    // once; marks below starCount are lit, the others unlit.
    void SetStarCount(int starCount);
    // Activates the particle's object, waits its main duration, deactivates
    // it; on the framework's routine host, owned by this view.
    void PlayParticleForOnce(ge::ParticleSystem* particle);
    void ShowInfo();
    void HideInfo();
    // Activates the info panel; at the bus's next update both halves slide
    // in from their own width outside (score from the left, goal from the
    // right) to where they rest, 0.5 s, out-back.
    void DoShowInfo();
    // The background's sprite (null allowed).
    void SetSpriteBg(std::shared_ptr<ge::Sprite> sprite);

    // Read access for the module and tests.
    ge::Transform* passIcon() const { return m_passIcon.get(); }
    const std::vector<StarItem>& stars() const { return m_stars; }

private:
    template <class T>
    T* Need(const ge::Handle<T>& part, const char* path) const;

    ge::Handle<ge::Transform> m_infoView;
    ge::Handle<ge::RectTransform> m_scoreProcess;
    ge::Handle<ge::RectTransform> m_dragonProcess;
    ge::Handle<ge::Text> m_textLevelProcessCount;
    ge::Handle<ge::Text> m_textAllLevelProcessCount;
    ge::Handle<ge::Slider> m_imgStarProcess;
    ge::Handle<ge::RectTransform> m_starProcessRect;
    ge::Handle<ge::Text> m_textScore;
    std::vector<StarItem> m_stars;
    ge::Handle<ge::SpriteRenderer> m_spriteBg;
    ge::Handle<ge::ParticleSystem> m_dragonParticle;
    ge::Handle<ge::Transform> m_passIcon;
    ge::Handle<ge::Transform> m_dragonIcon;
    ge::Handle<ge::Transform> m_clearIcon;
    ge::Handle<ge::Transform> m_bossIcon;
    ge::Handle<ge::ParticleSystem> m_starParticle;
};

}  // namespace RareDaros::Quillory::Game
