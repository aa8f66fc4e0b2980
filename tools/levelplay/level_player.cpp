#include "level_player.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <sstream>
#include <vector>

#include "framework/core/internal_gobal_define.h"
#include "framework/modules/hotfixed_object.h"
#include "framework/modules/modules_plugin.h"
#include "game/board/bubble_map.h"
#include "game/common/ad_merger.h"
#include "game/common/level_data.h"
#include "game/common/user_info.h"
#include "game/level/game_info.h"
#include "game/level/game_module.h"
#include "game/shooting/emit_controller.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/render/camera.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"

namespace levelplay {

namespace {

using namespace RareDaros::Quillory;
using Game::BubbleMap;
using Game::CellPoint;
using Game::GameModule;
using Phase = GameModule::Phase;
using Hotfixed = PirnEngine::HotfixedObject;

constexpr float kPi = 3.14159265358979f;
// The launcher takes no aim flatter than this slope (GameModule::AimRefused).
constexpr float kMinDegrees = 12.0f, kMaxDegrees = 168.0f, kStepDegrees = 0.25f;
// Board units from the launcher to the pointer: the drag stays on screen.
constexpr float kTouchRadius = 260.0f, kDragLength = 90.0f;
constexpr int kDragonFirst = 6, kDragonLast = 10, kBossCode = 27;

// One candidate: the run of neighbouring angles that land in one cell.
struct Aim {
    float degrees = 0;
    float width = 0;  // degrees of the run: a wide run is a safe shot
    CellPoint landing;
};

class Player {
public:
    Player(int level, const PlayOptions& options)
        : level_(level),
          options_(options),
          world_({.contentDir = options.contentDir, .frameTime = options.frameTime}) {}

    LevelResult Play() {
        result_.level = level_;
        if (!Boot())
            return Fault("the map never came up");
        if (!StartGame())
            return Fault("the level module never loaded");
        if (!StepUntilPhase(Phase::Aiming, Seconds(120)))
            return Fault("the level never became controllable (phase " +
                         std::to_string(game() ? static_cast<int>(game()->phase()) : -1) + ")");
        result_.goal = game()->gameInfo().levelData->passType;
        result_.shotsGiven = game()->gameInfo().levelData->fireBubbleCount;
        int refused = 0;
        while (true) {
            const Phase phase = game()->phase();
            if (phase == Phase::Won)
                return Won();
            if (phase == Phase::NoShots || phase == Phase::Lost)
                return Lost();
            if (phase != Phase::Aiming) {
                if (!StepUntilPhaseChange(phase))
                    return Fault("stuck in phase " + std::to_string(static_cast<int>(phase)));
                continue;
            }
            const std::optional<Aim> aim = ChooseAim();
            if (!aim)
                return Fault("no aim lands anywhere");
            Fire(*aim);
            if (game()->phase() == Phase::Aiming) {
                if (++refused > 3)
                    return Fault("the launcher refuses every aim");
                continue;
            }
            refused = 0;
            ++result_.shotsUsed;
            if (!StepUntilPhaseChange(Phase::Shot))
                return Fault("a turn never ends (shot " + std::to_string(result_.shotsUsed) + ")");
        }
    }

private:
    int Seconds(double s) const { return static_cast<int>(s / options_.frameTime); }

    LevelResult Fault(const std::string& why) {
        result_.fault = why;
        result_.seconds = frames_ * options_.frameTime;
        return result_;
    }

    LevelResult Won() {
        result_.won = true;
        // The record is written with the win and again when the win effect
        // has played, once the final drop has scored: the panel shows then.
        ge::testing::UiDriver ui(world_);
        auto panelShown = [&] {
            for (const char* root : {"Engine/UIRoot/ModalRoot/", "Engine/UIRoot/NormalRoot/"}) {
                try {
                    if (ui.IsActive(std::string(root) + "WinClearView"))
                        return true;
                } catch (const std::exception&) {
                }
            }
            return false;
        };
        for (int i = 0; i < Seconds(30) && !panelShown(); ++i)
            Step();
        auto profile = Common::UserInfo::GetInstance();
        const Common::LevelInfo* record = nullptr;
        for (const auto& info : profile->levelInfos)
            if (info.level == level_ && info.isPass)
                record = &info;
        if (record) {
            result_.score = record->score;
            result_.stars = record->starCount;
        } else {
            result_.score = game()->gameInfo().score;
            result_.stars = game()->gameInfo().starCount();
        }
        result_.seconds = frames_ * options_.frameTime;
        return result_;
    }

    LevelResult Lost() {
        result_.score = game()->gameInfo().score;
        result_.stars = 0;
        result_.seconds = frames_ * options_.frameTime;
        return result_;
    }

    void Step(int frames = 1) {
        world_.Step(frames);
        frames_ += frames;
    }

    // ---- the program around the level

    bool Boot() {
        ge::AudioSystem::Get().Configure({.driver = "dummy"});
        world_.runtime().LoadScene("Enter");
        if (!world_.StepUntil([&] { return world_.log().Contains("Login: woken"); }, 900))
            return false;
        if (!world_.StepUntil([&] { return Awake("Hall") && !Awake("Loading"); }, 900))
            return false;
        // The map opens the current level's popup and the day's sign-in by
        // itself; both are put away as the back key does.
        world_.StepUntil([&] { return Awake("StartClear"); }, 300);
        world_.StepSeconds(0.5);
        for (const char* popup : {"StartClear", "StartBoss", "StartDragon"})
            Hotfixed::Post(Hotfixed::CreateModuleSleepEvent(popup, "key_escape"));
        Hotfixed::Post(Hotfixed::CreateModuleSleepEvent("Sign"));
        world_.StepUntil(
            [&] {
                return !Awake("StartClear") && !Awake("StartBoss") && !Awake("StartDragon") &&
                       !Awake("Sign");
            },
            120);
        world_.StepSeconds(0.5);
        return true;
    }

    // As the pre-level popup starts a level with no booster chosen. Between
    // the load and the wake-up the board's and the launcher's draws are
    // seeded, so a run is the same every time.
    bool StartGame() {
        Hotfixed::Post(Hotfixed::CreateModuleSleepEvent("Hall"));
        auto load = Hotfixed::CreateModuleLoadEvent("Game");
        load->intValue = level_;
        Hotfixed::Post(load);
        if (!world_.StepUntil(
                [&] { return game() && game()->bubbleMap() && game()->emitController(); }, 900))
            return false;
        const uint32_t seed = options_.seed * 7919u + static_cast<uint32_t>(level_);
        game()->bubbleMap()->random().InitState(seed);
        game()->emitController()->random().InitState(seed + 1);
        auto wake = Hotfixed::CreateModuleWakeUpEvent("Game");
        wake->intValue = level_;
        (*wake)["isChooseAdd5"] = false;
        (*wake)["isChooseSuperEmit"] = false;
        Hotfixed::Post(wake);
        return true;
    }

    static PirnEngine::ModulesPlugin* modules() {
        PirnEngine::IEngine* engine = PirnEngine::InternalGobalDefine::engine.load();
        return engine ? engine->GetPluginManager()->GetPlugin<PirnEngine::ModulesPlugin>()
                      : nullptr;
    }
    static bool Awake(const std::string& name) {
        auto* m = modules();
        return m && m->IsAwake(name);
    }
    static GameModule* game() {
        auto* m = modules();
        auto meta = m ? m->FindModuleMeta("Game") : nullptr;
        return meta ? dynamic_cast<GameModule*>(meta->module.get()) : nullptr;
    }

    // Loading and the hints need real time for their background work; a
    // tutorial page on the way is tapped away as a player does.
    bool StepUntilPhase(Phase phase, int frames) {
        return world_.StepUntil(
            [&] {
                ++frames_;
                if (game() && game()->phase() == phase)
                    return true;
                TapAwayTutorialPage();
                return false;
            },
            frames);
    }
    bool StepUntilPhaseChange(Phase from) {
        const int limit = Seconds(options_.turnLimit);
        for (int i = 0; i < limit; ++i) {
            if (game()->phase() != from)
                return true;
            TapAwayTutorialPage();
            Step();
        }
        return game()->phase() != from;
    }

    std::string WidgetPath(const std::string& widget) const {
        for (const char* root : {"Engine/UIRoot/NormalRoot/", "Engine/UIRoot/ModalRoot/"}) {
            const std::string path = root + widget;
            try {
                if (ui_.Find(path))
                    return path;
            } catch (const std::exception&) {
            }
        }
        return {};
    }
    bool TapAwayTutorialPage() {
        // Level 2's tip panel before the hints, put away by its button.
        if (const std::string tip = WidgetPath("GameView/GuideSignView/Content/BtnConfirm");
            !tip.empty() && ui_.IsActive(tip)) {
            ui_.Tap(tip);
            frames_ += 2;
            return true;
        }
        const std::string overlay = WidgetPath("GuideView");
        if (overlay.empty() || !ui_.IsActive(overlay))
            return false;
        ge::Transform* root = ui_.Find(overlay)->transform();
        for (int i = 0; i < root->childCount(); ++i) {
            ge::Transform* page = root->GetChild(i);
            if (!page->gameObject()->activeSelf())
                continue;
            const std::string path = overlay + "/" + page->name();
            ui_.Tap(page->Find("BtnClose") ? path + "/BtnClose" : path);
            frames_ += 2;
            return true;
        }
        return false;
    }

    // ---- the aim

    ge::Vector3 TouchAt(float degrees, float radius) const {
        const ge::Vector3 e = game()->bubbleMap()->GetEmitPosition();
        const float a = degrees * kPi / 180.0f;
        return {e.x + radius * std::cos(a), e.y + radius * std::sin(a), 0};
    }
    ge::Vector2 ScreenOf(ge::Vector3 boardPoint) const {
        ge::Transform* container = game()->bubbleMap()->GetBubbleContainer();
        const ge::Vector3 worldPoint = container->TransformPoint(boardPoint);
        ge::Camera* camera = Hotfixed::GetUICamera();
        const ge::Vector3 s = camera->WorldToScreenPoint(worldPoint);
        return {s.x, s.y};
    }

    // Every angle asked of the board, neighbouring angles with one landing
    // cell merged into one candidate aimed at the middle of the run.
    std::vector<Aim> Candidates() const {
        BubbleMap& map = *game()->bubbleMap();
        std::vector<Aim> aims;
        std::optional<CellPoint> runCell;
        float runStart = 0, runEnd = 0;
        auto close = [&] {
            if (runCell)
                aims.push_back({(runStart + runEnd) / 2, runEnd - runStart, *runCell});
            runCell.reset();
        };
        for (float d = kMinDegrees; d <= kMaxDegrees; d += kStepDegrees) {
            map.OnCalcalateFinalPoint(TouchAt(d, kTouchRadius));
            if (!map.CanHandle() || map.GetFinalPoint() == BubbleMap::kNoHitPoint) {
                close();
                continue;
            }
            const CellPoint cell = map.GetFinalPoint();
            if (runCell && *runCell == cell) {
                runEnd = d;
                continue;
            }
            close();
            runCell = cell;
            runStart = runEnd = d;
        }
        close();
        map.ClearMovePathPositions();
        map.EndCalcalateFinalPoint();
        return aims;
    }

    // What a shot of `color` landing in `cell` is worth: the bubbles it
    // bursts and drops, the dragons among them, and a bubble of its colour
    // beside it for the shots to come.
    double Value(CellPoint cell, int color) const {
        BubbleMap& map = *game()->bubbleMap();
        const int goal = map.levelData ? map.levelData->passType : -1;
        const Game::EqualGroup group = map.GetEqualBubblePointsWithLength(cell, color);
        double value = -0.01 * cell.x;  // nearer the top is nearer what holds the rest
        if (group.count + 1 < 3) {
            // No burst; touching the goal's pieces or a same colour helps later.
            value += 0.5 * group.count;
            for (CellPoint n : map.GetSurroundPoints(cell))
                if (const auto& b = map.bubbles().Get(n)) {
                    const int type = b->GetBubbleType();
                    if (goal == 2 && type == kBossCode)
                        value += 0.4;
                }
            return value;
        }
        // The burst group taken off for a moment to see what falls.
        std::vector<std::pair<CellPoint, BubbleMap::BubblePtr>> taken;
        for (CellPoint p : group.equalBubblePoints)
            taken.emplace_back(p, std::exchange(map.bubbles()[p], nullptr));
        int falls = 0, dragons = 0, bosses = 0;
        for (const auto& ring : map.CalculateSuspendBubbles())
            for (CellPoint p : ring)
                if (const auto& b = map.bubbles().Get(p)) {
                    ++falls;
                    const int type = b->GetBubbleType();
                    dragons += type >= kDragonFirst && type <= kDragonLast;
                    bosses += type == kBossCode;
                }
        for (auto& [p, b] : taken) {
            const int type = b ? b->GetBubbleType() : 0;
            dragons += type >= kDragonFirst && type <= kDragonLast;
            map.bubbles()[p] = std::move(b);
        }
        value += 2.0 + group.count + 1.5 * falls;
        if (goal == 0)
            value += 25.0 * dragons;
        if (goal == 2)
            value += 40.0 * bosses;
        // Bubbles beside the group get hit by its burst (the boss among them).
        if (goal == 2)
            for (CellPoint member : group.equalBubblePoints)
                for (CellPoint n : map.GetSurroundPoints(member))
                    if (const auto& b = map.bubbles().Get(n); b && b->GetBubbleType() == kBossCode)
                        value += 3.0;
        return value;
    }

    // The best aim for the loaded colour or, when better, for the next one
    // after swapping them as a player taps the launcher.
    std::optional<Aim> ChooseAim() {
        auto& launcher = *game()->emitController();
        const std::vector<Aim> aims = Candidates();
        if (aims.empty())
            return std::nullopt;
        auto best = [&](int color, double& bestValue) {
            const Aim* chosen = nullptr;
            for (const Aim& aim : aims) {
                // A run narrower than a degree is easily missed: worth less.
                const double v = Value(aim.landing, color) + std::min(aim.width, 2.0f) * 0.2;
                if (!chosen || v > bestValue) {
                    chosen = &aim;
                    bestValue = v;
                }
            }
            return *chosen;
        };
        const auto& current = launcher.GetCurrentEmitBubble();
        const auto& next = launcher.GetPrepareEmitBubble();
        double nowValue = 0, nextValue = 0;
        Aim aim = best(current ? current->GetColor() : 0, nowValue);
        if (next && current && next->GetColor() != current->GetColor() &&
            launcher.GetLeftEmitCount() > 1) {
            const Aim other = best(next->GetColor(), nextValue);
            if (nextValue > nowValue + 1.0) {
                launcher.OnChangeEmitBubble();
                Step(Seconds(0.4));
                aim = other;
            }
        }
        return aim;
    }

    // Press on the aim's ray, drag further along it and let go: every point
    // the launcher sees gives the same angle.
    void Fire(const Aim& aim) {
        const ge::Vector2 from = ScreenOf(TouchAt(aim.degrees, kTouchRadius));
        const ge::Vector2 to = ScreenOf(TouchAt(aim.degrees, kTouchRadius + kDragLength));
        ui_.Down(from);
        ui_.DragBy({to.x - from.x, to.y - from.y}, 4);
        ui_.Release();
        frames_ += 6;
    }

    int level_;
    PlayOptions options_;
    ge::testing::World world_;
    ge::testing::UiDriver ui_{world_};
    LevelResult result_;
    long frames_ = 0;
};

}  // namespace

LevelResult PlayLevel(int level, const PlayOptions& options) {
    Common::UserInfo::ResetInstance();
    Common::AdMerger::DestroyInstance();
    Common::LevelData::ResetAllPassTypes();
    Hotfixed::ClearCachedAssets();
    try {
        Player player(level, options);
        return player.Play();
    } catch (const std::exception& e) {
        LevelResult r;
        r.level = level;
        r.fault = std::string("exception: ") + e.what();
        return r;
    }
}

std::string Encode(const LevelResult& r) {
    std::ostringstream out;
    out << r.level << ' ' << r.goal << ' ' << r.won << ' ' << r.shotsUsed << ' ' << r.shotsGiven
        << ' ' << r.score << ' ' << r.stars << ' ' << r.seconds << ' ' << r.fault;
    return out.str();
}

bool Decode(const std::string& line, LevelResult& r) {
    std::istringstream in(line);
    if (!(in >> r.level >> r.goal >> r.won >> r.shotsUsed >> r.shotsGiven >> r.score >> r.stars >>
          r.seconds))
        return false;
    std::getline(in >> std::ws, r.fault);
    return true;
}

}  // namespace levelplay
