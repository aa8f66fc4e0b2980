// The settings and rating panels without their native components: a native
// manager that cannot make the e-mail, push or analytics component. Each
// absence is logged once, when the panel binds, and the panels still open
// and work: the switches store, and the mail addresses go to the system
// opener. With the components present the app meta's web addresses open
// through the same opener.

#include <set>
#include <stdexcept>

#include "framework/core/internal_gobal_define.h"
#include "framework/managers/i_native_manager.h"
#include "gameengine/core/errors.h"
#include "gameengine/prefs/player_prefs.h"
#include "shop_fixture.h"

namespace {

using namespace shoptest;
using PirnEngine::INativeComponent;
using PirnEngine::INativeManager;

const std::string kSetting = kModal + "SettingView/Content/";
const std::string kEvaluate = kModal + "EvaluateView/Content/";

// The program's native manager, but the named components cannot be made, as
// on a device whose build lacks them.
class WithoutComponents final : public INativeManager {
public:
    // The real manager is held by reference and not owned, so it must outlive this wrapper. The
    // names are matched whole, without the PirnEngine.Native prefix.
    WithoutComponents(INativeManager& real, std::set<std::string> absent)
        : real_(real), absent_(std::move(absent)) {}

    void Load(ge::Behaviour* root, const PirnEngine::Senders& senders) override {
        real_.Load(root, senders);
    }
    void UnLoad() override { real_.UnLoad(); }
    void RegisterApplicationPauseCallback(ge::Action<> c) override {
        real_.RegisterApplicationPauseCallback(std::move(c));
    }
    void UnRegisterApplicationPauseCallback(const ge::Action<>& c) override {
        real_.UnRegisterApplicationPauseCallback(c);
    }
    void RegisterBeforeApplicationPauseCallback(ge::Action<> c) override {
        real_.RegisterBeforeApplicationPauseCallback(std::move(c));
    }
    void UnRegisterBeforeApplicationPauseCallback(const ge::Action<>& c) override {
        real_.UnRegisterBeforeApplicationPauseCallback(c);
    }
    void RegisterApplicationResumeCallback(ge::Action<> c) override {
        real_.RegisterApplicationResumeCallback(std::move(c));
    }
    void UnRegisterApplicationResumeCallback(const ge::Action<>& c) override {
        real_.UnRegisterApplicationResumeCallback(c);
    }
    std::string GetClipboardString() override { return real_.GetClipboardString(); }
    void CopyClipboardString(const std::string& s) override { real_.CopyClipboardString(s); }
    void UnLoadNativeComponent(const std::string& name) override {
        real_.UnLoadNativeComponent(name);
    }
    // The refusal comes before the real manager is asked, so a refused component is not created
    // there as a side effect. Both overloads need the check, or a caller passing a config would
    // still get the component.
    std::shared_ptr<INativeComponent> GetNativeComponent(const std::string& name) override {
        Refuse(name);
        return real_.GetNativeComponent(name);
    }
    std::shared_ptr<INativeComponent> GetNativeComponent(const std::string& name,
                                                         const std::string& config) override {
        Refuse(name);
        return real_.GetNativeComponent(name, config);
    }
    void DoBeforeApplicationPause() override { real_.DoBeforeApplicationPause(); }
    void DoApplicationPause() override { real_.DoApplicationPause(); }
    void DoApplicationResume() override { real_.DoApplicationResume(); }

private:
    // Absence is reported by a throw and not by a null pointer. For EmailPlugin the message reads
    // "NativeComponent : PirnEngine.Native.EmailPlugin is not exists!". A name outside the set
    // passes through silently.
    void Refuse(const std::string& name) const {
        if (absent_.count(name))
            throw ge::SystemException("NativeComponent : PirnEngine.Native." + name +
                                      " is not exists!");
    }
    INativeManager& real_;
    std::set<std::string> absent_;
};

// Swaps the global native manager for the wrapper in the tests that ask for it, and counts log
// lines to tell what the panels did.
class Plugins : public Program {
protected:
    // The real manager goes back before the base class destroys the world, so the shutdown runs
    // against it and the global does not keep pointing at stub_, which dies with the fixture.
    // real_ is null when a test did not call Remove, and the global is then left alone.
    void TearDown() override {
        if (real_)
            PirnEngine::InternalGobalDefine::nativeManager = real_;
        unsetenv("QL_URL_OPENER");
        Program::TearDown();
    }
    // Call it once per test, after SetUp and before the first Open, because a panel looks for its
    // components when it binds. A second call would take the first wrapper for the real manager.
    void Remove(std::set<std::string> names) {
        real_ = PirnEngine::InternalGobalDefine::nativeManager;
        stub_ = std::make_unique<WithoutComponents>(*real_, std::move(names));
        PirnEngine::InternalGobalDefine::nativeManager = stub_.get();
    }
    // The probe is a node path that becomes active once the panel is up. A failed assertion here
    // leaves this helper but not the calling test, which goes on to its next line.
    void Open(const std::string& module, const std::string& probe) {
        Wake(module);
        ASSERT_TRUE(world_->StepUntil([&] { return Active(probe); }, 60)) << module;
    }
    // Counts lines and not occurrences, over the whole log since the world started. Later
    // expectations in a test therefore include the lines of earlier steps.
    size_t LinesWith(std::string_view text) {
        size_t n = 0;
        for (const auto& line : world_->log().lines())
            n += line.find(text) != std::string::npos;
        return n;
    }

    // Null until Remove is called; TearDown uses that to tell whether there is anything to
    // restore.
    INativeManager* real_ = nullptr;
    std::unique_ptr<WithoutComponents> stub_;
};

TEST_F(Plugins, PanelsWithoutTheirComponentsLogTheAbsenceAndStillWork) {
    Remove({"EmailPlugin", "UMengPushPlugin", "UMengAppPlugin"});
    setenv("QL_URL_OPENER", "true", 1);  // a program that opens nothing
    Open("Setting", kSetting + "Close");
    for (const char* name : {"EmailPlugin", "UMengPushPlugin", "UMengAppPlugin"})
        EXPECT_EQ(LinesWith(std::string("Setting: no ") + name), 1u) << name;

    ui_->Tap(kSetting + "Notice");  // push is skipped, the choice is kept
    world_->Step(2);
    EXPECT_EQ(ge::PlayerPrefs::GetInt("key_notice", -1), 1);
    ui_->Tap(kSetting + "ContactUs");
    EXPECT_EQ(LinesWith("UrlOpener: opened mailto:support@"), 1u);
    ui_->Tap(kSetting + "Close");
    world_->StepSeconds(0.6);

    // The rating panel binds here for the first time and looks for its own e-mail component, which
    // adds the second "no EmailPlugin" line counted at the end.
    Open("Evaluate", kEvaluate + "EnterRoot");
    ui_->Tap(kEvaluate + "EnterRoot/NotLike");
    world_->Step(2);
    ui_->Tap(kEvaluate + "UnlikeRoot/Send");
    // The count is cumulative: one line from ContactUs above and one from Send here.
    EXPECT_EQ(LinesWith("UrlOpener: opened mailto:support@"), 2u);
    EXPECT_EQ(ge::PlayerPrefs::GetString("KEY_EVALUATE_TYPE", ""), "unlike");
    Sleep("Evaluate");

    // Opened again (loaded once): nothing more to log.
    Open("Setting", kSetting + "Close");
    // Still one line from each panel; if the settings panel had bound anew at this opening, the
    // count would be 3.
    EXPECT_EQ(LinesWith("Setting: no EmailPlugin"), 2u);  // the panel's and the rating's
}

// Remove is not called, so the panel finds its components in the real manager, and the closing
// count of "Setting: no " lines must be 0.
TEST_F(Plugins, TheAppMetaWebAddressesOpenThroughTheSystemOpener) {
    setenv("QL_URL_OPENER", "true", 1);
    Open("Setting", kSetting + "Close");
    struct Case {
        std::string button;
        const char* opened;
    };
    const Case cases[] = {
        {kSetting + "Policy", "UrlOpener: opened https://raredaros.example/quillory/privacy"},
        {kSetting + "Clause", "UrlOpener: opened https://raredaros.example/quillory/terms"},
    };
    for (const Case& c : cases) {
        ui_->Tap(c.button);
        EXPECT_EQ(LinesWith(c.opened), 1u) << c.button;
    }
    EXPECT_EQ(LinesWith("Setting: no "), 0u);
}

}  // namespace
