// The shipped effect content: every template the effect and score players
// look for is there, every pooled animated template raises "end" (else its
// copies would stay out of the pool), the cloud burst stops by itself, and
// every sound the game plays was made by the build.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect_scene_fixture.h"
#include "game/shooting/bubble_effect_controller.h"
#include "game/shooting/bubble_score_controller.h"
#include "gameengine/anim/clip_survey.h"
#include "gameengine/anim/particle_system.h"
#include "gameengine/audio/audio_clip.h"
#include "gameengine/audio/audio_system.h"

namespace {

using namespace RareDaros::Quillory::Game;
using effecttest::EffectScene;

using EffectContent = EffectScene;

TEST_F(EffectContent, EveryTemplateThePlayersLookForIsThere) {
    // Both controllers look up their templates while they are being built and log what they cannot
    // find. Clearing first drops lines from loading the scene, so what remains comes from the two
    // constructors.
    world.log().Clear();
    BubbleEffectController effectController(effects);
    BubbleScoreController scoreController(effects);
    // Any logged line fails the test, not only those about missing templates.
    for (const std::string& line : world.log().lines())
        ADD_FAILURE() << line;
}

TEST_F(EffectContent, EveryPooledAnimationRaisesEndAndTheMidpointOnesMid) {
    // The list is kept by hand, so a new animated template is checked only after its name is added
    // here.
    const std::vector<std::string> animated = {
        "Bao",    "Baokai", "bkbk", "HPXXS", "JTAnim", "lizi0",  "CWCX_texiao", "LXBZ",
        "SLBZ_W", "WHYW",   "QBZ",  "Qks",   "CQ_dh",  "DL_yan", "Fxbz",        "ZAQ_dh"};
    for (const std::string& name : animated) {
        SCOPED_TRACE(name);
        ge::Transform* node = effects->Find(name);
        ASSERT_NE(node, nullptr);
        // Both events are required of each template in the list: "end" brings the copy back to its
        // pool, and "mid" drives the midpoint callback.
        for (const char* event : {"end", "mid"}) {
            int played = 0;
            for (const auto& row : ge::ListAnimatorClips(*node->gameObject(), event)) {
                // Only clips on the template's own node that start when it is shown matter here.
                // Clips on child nodes, or in states entered later, are passed over.
                if (!row.nodePath.empty() || !row.playsOnEnable)
                    continue;
                ++played;
                EXPECT_FALSE(row.loop) << row.state;
                EXPECT_TRUE(row.raises) << row.state << " does not raise " << event;
            }
            // Without this count a template with no matching clip would pass, since the loop would
            // have checked nothing.
            EXPECT_GT(played, 0) << "nothing plays on the root when it is shown";
        }
    }
}

TEST_F(EffectContent, TheCloudBurstStopsOnItsOwn) {
    ge::Transform* cloud = effects->Find("Cloud");
    ASSERT_NE(cloud, nullptr);
    const auto systems = cloud->gameObject()->GetComponentsInChildren<ge::ParticleSystem>(true);
    // An empty list would make the loop below pass without looking at anything. Every system under
    // the node is checked, as one that loops is enough to keep the burst going.
    ASSERT_FALSE(systems.empty());
    for (ge::ParticleSystem* system : systems)
        EXPECT_FALSE(system->main.loop);
}

TEST(SoundContent, EverySoundTheGamePlaysWasMade) {
    ge::testing::World world(effecttest::ShippedContent());
    // The dummy driver lets clips load on a machine without a sound device.
    ge::AudioSystem::Get().Configure({.driver = "dummy", .voices = 4, .bufferFrames = 512});
    const std::vector<std::string> paths = {
        "bgMusic/musicNei",           "gameSound/bingBOB",      "gameSound/bomb",
        "gameSound/combe0",           "gameSound/chain_unlock", "gameSound/combe1",
        "gameSound/item_game_active", "gameSound/combe2",       "gameSound/star_get",
        "gameSound/combe3",           "gameSound/star_one",     "gameSound/getXX",
        "gameSound/star_two",         "gameSound/nullXiaochu",  "gameSound/star_three",
        "gameSound/shandian",         "gameSound/lose",         "gameSound/shot",
        "gameSound/ready go",         "gameSound/spurtBOB",     "gameSound/SE_Good",
        "gameSound/switchBOB",        "gameSound/SE_Great",     "gameSound/weixiaochu",
        "gameSound/SE_Excellent",     "gameSound/win",          "gameSound/ground_broken",
        "gameSound/winGirl",          "gameSound/xiaochu"};
    for (const std::string& path : paths) {
        auto clip = ge::Resources::Load<ge::AudioClip>("Audios/" + path);
        // Stops before a missing clip is dereferenced. The names above are relative to "Audios/".
        ASSERT_TRUE(clip) << path;
        // The lower bound catches clips that are practically empty and still lets a 15 ms click
        // through, as 0.015 is above 0.01. The upper bound applies to the music as well.
        EXPECT_GT(clip->length(), 0.01f) << path;  // the shortest are 15 ms clicks
        EXPECT_LT(clip->length(), 10.0f) << path;
    }
}

}  // namespace
