// Particle systems stepped at a fixed frame time: emission by bursts and
// rate over their cycle, restarts on activation, stopping and clearing, the
// finished notification, start ranges and over-lifetime modules, motion,
// templates, and drawing in one batch in the node's sorting place.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "gameengine/anim/particle_system.h"
#include "gameengine/assets/templates.h"
#include "gameengine/core/api.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/instantiate.h"
#include "gameengine/render/renderer.h"
#include "gameengine/render/texture.h"
#include "gameengine/testing/testing.h"
#include "render_fixture.h"

namespace ge {
namespace {

// A system that sits still: no shape, no speed, a long life.
ParticleSystem* Still(const char* name = "Particles") {
    // These settings make the counts predictable: with the shape off and no speed, particles stay
    // at the node; a rate of 0 leaves emission to what the test adds; and 10 s of life outlasts
    // the short runs of the tests.
    auto* ps = GameObject::Create(name)->AddComponent<ParticleSystem>();
    ps->shape.enabled = false;
    ps->main.startSpeed = 0;
    ps->main.startLifetime = 10;
    ps->emission.rateOverTime = 0;
    return ps;
}

class Particles : public ::testing::Test {
protected:
    // Systems take their seed from the global generator unless told otherwise, so fixing it makes
    // each run of a test draw the same random values.
    Particles() { GlobalRandom().InitState(7); }
    // Frames of 0.1 s let the expected counts be worked out by hand. A particle has age 0 in the
    // frame that emits it, so after n frames one from the first frame is (n - 1) x 0.1 s old.
    testing::World world{testing::WorldOptions{.frameTime = 0.1}};
};

TEST_F(Particles, BurstsAndRateFillTheirCycle) {
    struct Case {
        const char* name;
        std::function<void(ParticleSystem&)> setUp;
        std::vector<int> counts;  // after each 0.1 s frame
        int stoppedAt;            // the frame of onStopped, 0: never
    };
    const Case cases[] = {
        {"a burst at the start of a one-second cycle",
         [](ParticleSystem& ps) {
             // The 30 appear in frame 1 and are seen at ages 0 to 0.4 s, so frame 6 has none. The
             // stop is told in frame 10, when the cycle of one second is over, not when the last
             // particle dies.
             ps.emission.bursts = {{0, 30}};
             ps.main.startLifetime = 0.5f;
         },
         {30, 30, 30, 30, 30, 0, 0, 0, 0, 0, 0},
         10},
        {"ten a second living 0.35 s",
         [](ParticleSystem& ps) {
             // Each particle is seen in four frames, at ages 0, 0.1, 0.2 and 0.3 s. The last one
             // comes in frame 10 and is gone in frame 14, so here the stop waits for the
             // particles, past the end of the cycle.
             ps.emission.rateOverTime = 10;
             ps.main.startLifetime = 0.35f;
         },
         {1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 3, 2, 1, 0, 0},
         14},
        {"a burst repeated three times",
         [](ParticleSystem& ps) {
             // The entries are time, count, cycles and interval: 5 particles at 0.2, 0.3 and 0.4
             // s, which fall in frames 2, 3 and 4. Six frames end before the one-second cycle
             // does, so no stop is expected.
             ps.emission.bursts = {{0.2f, 5, 3, 0.1f}};
         },
         {0, 5, 10, 15, 15, 15},
         0},
        {"a looping cycle bursts each time round",
         [](ParticleSystem& ps) {
             // Cycles begin at 0, 0.3 and 0.6 s, which shows in frames 1, 3 and 6. The particles
             // live 10 s, so earlier ones stay in the count.
             ps.main.duration = 0.3f;
             ps.main.loop = true;
             ps.emission.bursts = {{0, 2}};
         },
         {2, 2, 4, 4, 4, 6, 6},
         0},
        {"no more than maxParticles",
         [](ParticleSystem& ps) {
             ps.main.maxParticles = 12;
             ps.emission.bursts = {{0, 10}, {0.15f, 10}};
         },
         {10, 12, 12},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps = Still();
        ps->main.duration = 1;
        ps->main.loop = false;
        c.setUp(*ps);
        int stoppedAt = 0;
        // Captures a local of this iteration by reference; the system is destroyed before the
        // iteration ends, so the handler cannot outlive it.
        ps->onStopped() += [&] { stoppedAt = Time::frameCount(); };
        // The world is shared by the cases and its frame count keeps rising, so the stop is
        // measured from here.
        const int first = Time::frameCount();
        std::vector<int> counts;
        for (size_t f = 0; f < c.counts.size(); ++f) {
            world.Step();
            counts.push_back(ps->particleCount());
        }
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(stoppedAt ? stoppedAt - first : 0, c.stoppedAt);
        EXPECT_EQ(ps->isStopped(), c.stoppedAt != 0);
        DestroyImmediate(ps->gameObject());
    }
}

TEST_F(Particles, ShowingTheNodeAgainRestartsAndHidingItClearsQuietly) {
    GameObject* effect = GameObject::Create("Cloud");
    // Inactive before the component is added, so that nothing plays until the settings below are
    // in place.
    effect->SetActive(false);
    auto* ps = effect->AddComponent<ParticleSystem>();
    ps->shape.enabled = false;
    ps->main.loop = false;
    ps->main.duration = 0.5f;
    ps->main.startLifetime = 0.3f;
    ps->emission.rateOverTime = 0;
    ps->emission.bursts = {{0, 8}};
    int stopped = 0;
    ps->onStopped() += [&] { ++stopped; };

    for (int play = 0; play < 3; ++play) {
        SCOPED_TRACE(play);
        effect->SetActive(true);
        EXPECT_TRUE(ps->isPlaying());
        EXPECT_EQ(ps->particleCount(), 0);
        world.Step();
        EXPECT_EQ(ps->particleCount(), 8);
        world.Step(2);
        // Three frames of 0.1 s are over, within the 0.5 s cycle. Hiding drops the particles at
        // once and must not count as finishing, so stopped stays 0 over the three plays.
        effect->SetActive(false);  // a pool takes it back mid-way
        EXPECT_EQ(ps->particleCount(), 0);
        EXPECT_TRUE(ps->isStopped());
        world.Step();
    }
    EXPECT_EQ(stopped, 0);

    // Left alone it finishes, once.
    effect->SetActive(true);
    world.Step(10);
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(ps->isPlaying());

    // Without playOnAwake it waits for Play.
    ps->main.playOnAwake = false;
    // Hiding and showing would restart the system if playOnAwake were still set; the flag counts
    // on each activation, not just when the component is made.
    effect->SetActive(false);
    effect->SetActive(true);
    world.Step();
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->isStopped());
    ps->Play();
    world.Step();
    EXPECT_EQ(ps->particleCount(), 8);
}

TEST_F(Particles, StopClearAndPause) {
    struct Case {
        const char* name;
        std::function<void(ParticleSystem&)> act;  // after 3 frames of 10 a second
        int countAfter;                            // right after act
        int countLater;                            // 3 frames later
        bool playingLater;
        int stopped;
    };
    // Each lives 0.25 s: three are alive at a time.
    const Case cases[] = {
        {"stop lets them die out", [](ParticleSystem& ps) { ps.Stop(); }, 3, 0, false, 1},
        {"stop and clear", [](ParticleSystem& ps) { ps.Stop(true); }, 0, 0, false, 1},
        {"clear keeps emitting", [](ParticleSystem& ps) { ps.Clear(); }, 0, 3, true, 0},
        {"pause holds them", [](ParticleSystem& ps) { ps.Pause(); }, 3, 3, false, 0},
        {"pause then play goes on",
         [](ParticleSystem& ps) {
             ps.Pause();
             ps.Play();
         },
         3, 3, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps = Still();
        ps->emission.rateOverTime = 10;
        ps->main.startLifetime = 0.25f;
        int stopped = 0;
        ps->onStopped() += [&] { ++stopped; };
        world.Step(3);
        c.act(*ps);
        EXPECT_EQ(ps->particleCount(), c.countAfter);
        world.Step(3);
        EXPECT_EQ(ps->particleCount(), c.countLater);
        EXPECT_EQ(ps->isPlaying(), c.playingLater);
        // Both kinds of Stop raise the event once; Clear and Pause do not raise it, as the system
        // has not ended.
        EXPECT_EQ(stopped, c.stopped);
        DestroyImmediate(ps->gameObject());
    }
}

TEST_F(Particles, TheirClockIsTheGamesTimesTheirSpeed) {
    struct Case {
        const char* name;
        float simulationSpeed;
        bool unscaled;
        float timeScale;
        // Two frames x 0.1 s x speed x 10 a second: 2 at normal speed, 4 at double speed, and 0
        // when the time scale is 0, unless unscaled time is used.
        int afterTwoFrames;  // at ten a second, frames of 0.1 s
    };
    const Case cases[] = {
        {"game time", 1, false, 1, 2},
        {"twice as fast", 2, false, 1, 4},
        {"the game paused", 1, false, 0, 0},
        {"unscaled while the game is paused", 1, true, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps = Still();
        ps->emission.rateOverTime = 10;
        ps->main.simulationSpeed = c.simulationSpeed;
        ps->main.useUnscaledTime = c.unscaled;
        Time::SetTimeScale(c.timeScale);
        world.Step(2);
        EXPECT_EQ(ps->particleCount(), c.afterTwoFrames);
        // The time scale is set through a static call, not on the system, so it is put back before
        // the next case.
        Time::SetTimeScale(1);
        DestroyImmediate(ps->gameObject());
    }
}

TEST_F(Particles, AnEffectMayDestroyItselfWhenItStops) {
    std::vector<Handle<ParticleSystem>> effects;
    for (int i = 0; i < 3; ++i) {
        ParticleSystem* ps = Still();
        ps->main.loop = false;
        ps->main.duration = 0.2f;
        // Lives of 0.1, 0.2 and 0.3 s keep the systems from all ending together, so one can be
        // removed while others still play.
        ps->main.startLifetime = 0.1f * static_cast<float>(i + 1);
        ps->emission.bursts = {{0, 4}};
        ps->onStopped() += [ps] { DestroyImmediate(ps->gameObject()); };
        effects.emplace_back(ps);
    }
    world.Step(6);
    for (const auto& h : effects)
        EXPECT_FALSE(h);
}

TEST_F(Particles, StartRangesAndLifetimeModulesShapeEachParticle) {
    ParticleSystem* ps = Still();
    ps->main.startSize = {1, 3};
    ps->main.startColor = {Color(1, 0, 0, 1), Color(1, 1, 0, 1)};
    ps->main.startLifetime = 1;
    ps->emission.bursts = {{0, 50}};
    ps->sizeOverLifetime.enabled = true;
    // The curve multiplies the start size: falling from 1 to 0, it gives half of startSize at half
    // the life.
    ps->sizeOverLifetime.size.keys = {{0, 1}, {1, 0}};
    ps->colorOverLifetime.enabled = true;
    // White keys leave the start colour as it is and fade alpha alone from 1 to 0, which gives 0.5
    // at half the life.
    ps->colorOverLifetime.color.keys = {{0, Color(1, 1, 1, 1)}, {1, Color(1, 1, 1, 0)}};
    world.Step(6);  // half their life
    ASSERT_EQ(ps->particleCount(), 50);
    float smallest = 3, largest = 1;
    for (const Particle& p : ps->particles()) {
        EXPECT_GE(p.startSize, 1);
        EXPECT_LE(p.startSize, 3);
        EXPECT_EQ(p.startColor.r, 1);
        EXPECT_GE(p.startColor.g, 0);
        EXPECT_LE(p.startColor.g, 1);
        smallest = std::min(smallest, p.startSize);
        largest = std::max(largest, p.startSize);
        EXPECT_NEAR(ps->SizeOf(p), p.startSize / 2, 1e-4);
        EXPECT_NEAR(ps->ColorOf(p).a, 0.5f, 1e-4);
        EXPECT_EQ(ps->ColorOf(p).g, p.startColor.g);
    }
    // The bounds on each particle would also hold for one constant size, so the 50 must also reach
    // the lowest and the highest quarter of 1 to 3.
    EXPECT_LT(smallest, 1.5f);
    EXPECT_GT(largest, 2.5f);
}

TEST_F(Particles, TheSameSeedGivesTheSameParticles) {
    auto sizes = [&](std::function<void(ParticleSystem&)> seed) {
        ParticleSystem* ps = Still();
        // A wide range of floats makes equal lists by chance very unlikely, which the EXPECT_NE
        // checks rely on.
        ps->main.startSize = {0, 100};
        ps->emission.bursts = {{0, 5}};
        seed(*ps);
        // The restart comes after seeding so that the new seed is taken up; Stop(true) also drops
        // anything left, so the five sizes come from this play.
        ps->Stop(true);
        ps->Play();
        world.Step();
        std::vector<float> out;
        for (const Particle& p : ps->particles())
            out.push_back(p.startSize);
        DestroyImmediate(ps->gameObject());
        return out;
    };
    auto fixed = [](uint32_t s) {
        return [s](ParticleSystem& ps) {
            ps.SetUseAutoRandomSeed(false);
            ps.SetRandomSeed(s);
        };
    };
    // Leaves the automatic seed on, so equal results for the same state show that it is drawn from
    // the global generator.
    auto global = [](uint32_t s) { return [s](ParticleSystem&) { GlobalRandom().InitState(s); }; };
    EXPECT_EQ(sizes(fixed(3)), sizes(fixed(3)));
    EXPECT_NE(sizes(fixed(3)), sizes(fixed(4)));
    EXPECT_EQ(sizes(global(9)), sizes(global(9)));
    EXPECT_NE(sizes(global(9)), sizes(global(10)));
}

TEST_F(Particles, ParticlesMoveInTheirSimulationSpace) {
    struct Case {
        const char* name;
        ParticleSystemSimulationSpace space;
        float gravity;
        Vector3 worldAfterMove;  // of the particle, after two frames and a move
    };
    // Emitted at the node (100, 0) going up at 10 units/s; the node then
    // moves to (200, 0).
    const Case cases[] = {
        {"local moves with the node", ParticleSystemSimulationSpace::Local, 0, {200, 2, 0}},
        {"world stays behind", ParticleSystemSimulationSpace::World, 0, {100, 2, 0}},
        // v += g dt, then p += v dt: 1 - 9.81 and 2 - 9.81 - 19.62.
        {"gravity pulls down", ParticleSystemSimulationSpace::World, 1, {100, -27.43f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps = Still();
        ps->transform()->SetPosition({100, 0, 0});
        ps->main.startSpeed = 10;
        ps->main.simulationSpace = c.space;
        // A modifier of 1 acts here as 981 units per second squared. In steps of 0.1 s the speed
        // goes 10, -88.1, -186.2 and the height 0, -8.81, -27.43, the value in the last row.
        ps->main.gravityModifier = c.gravity;
        ps->emission.bursts = {{0, 1}};
        world.Step(3);
        // No step follows, so a world-space particle cannot have changed; a local one is held
        // relative to the node, as (0, 2, 0), and moves with it through TransformPoint.
        ps->transform()->SetPosition({200, 0, 0});
        ASSERT_EQ(ps->particleCount(), 1);
        Vector3 p = ps->particles()[0].position;
        if (c.space == ParticleSystemSimulationSpace::Local)
            p = ps->transform()->TransformPoint(p);
        EXPECT_NEAR(p.x, c.worldAfterMove.x, 1e-3);
        EXPECT_NEAR(p.y, c.worldAfterMove.y, 1e-3);
        DestroyImmediate(ps->gameObject());
    }
}

TEST_F(Particles, ShapesPlaceAndAimTheirParticles) {
    struct Case {
        const char* name;
        ParticleSystemShapeType type;
        // Where a particle starts (relative to the node) and where it goes.
        std::function<bool(Vector3 at, Vector3 heading)> fits;
    };
    // A unit heading within 30 degrees of straight up has a y of at least cos 30, about 0.866.
    const float cos30 = std::cos(30 * Mathf::Deg2Rad);
    const Case cases[] = {
        {"a point sends them every way", ParticleSystemShapeType::Point,
         [](Vector3 at, Vector3) { return at.magnitude() < 1e-4f; }},
        {"a circle sends them out from inside it", ParticleSystemShapeType::Circle,
         [](Vector3 at, Vector3 heading) {
             // The heading must point away from the centre: a dot product of 1 means the same
             // direction. A particle within 0.001 of the centre has no usable direction, so it is
             // let through.
             return at.magnitude() <= 20.001f &&
                    (at.magnitude() < 1e-3f || Vector3::Dot(at.normalized(), heading) > 0.999f);
         }},
        {"a cone sends them up within its angle", ParticleSystemShapeType::Cone,
         [cos30](Vector3 at, Vector3 heading) {
             return at.y == 0 && std::fabs(at.x) <= 20 && heading.y >= cos30 - 1e-4f;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps = Still();
        ps->shape.enabled = true;
        ps->shape.shapeType = c.type;
        ps->shape.radius = 20;
        ps->shape.angle = 30;
        ps->main.startSpeed = 1;
        ps->emission.bursts = {{0, 40}};
        // Just one step: particles do not move in the frame that emits them, so their positions
        // are still the starting points.
        world.Step();
        ASSERT_EQ(ps->particleCount(), 40);
        float leftmost = 1, rightmost = -1;
        for (const Particle& p : ps->particles()) {
            const Vector3 heading = p.velocity.normalized();
            EXPECT_TRUE(c.fits(p.position, heading)) << p.position.x << " " << p.position.y;
            leftmost = std::min(leftmost, heading.x);
            rightmost = std::max(rightmost, heading.x);
        }
        // Spread, not all one way.
        EXPECT_LT(leftmost, -0.3f);
        // 0.3 is within reach of even the narrowest shape, the cone, whose headings go out to sin
        // 30 = 0.5 to each side.
        EXPECT_GT(rightmost, 0.3f);
        DestroyImmediate(ps->gameObject());
    }
}

TEST_F(Particles, TemplatesSetEveryModule) {
    effectstest::WritePng(world, "Textures/dot", 4, 4, Color::white());
    world.WriteContent("Resources/Prefabs/Cloud.prefab.xml", R"(
  <node name="Cloud">
    <component type="ge.ParticleSystem">
      <field name="sortingOrder">4</field>
      <field name="sprite">Textures/dot</field>
      <field name="randomSeed">12</field>
      <field name="useAutoRandomSeed">false</field>
      <field name="main">
        <field name="duration">0.8</field>
        <field name="loop">false</field>
        <field name="startLifetime">0.5 1</field>
        <field name="startSpeed">40</field>
        <field name="startSize">8 16</field>
        <field name="startColor">#ffffff; 1 0.5 0 0.5</field>
        <field name="gravityModifier">0.25</field>
        <field name="simulationSpace">1</field>
        <field name="maxParticles">64</field>
      </field>
      <field name="emission">
        <field name="rateOverTime">0</field>
        <field name="bursts"><item>0 20</item><item>0.2 5 2 0.1</item></field>
      </field>
      <field name="shape">
        <field name="shapeType">1</field>
        <field name="radius">30</field>
      </field>
      <field name="colorOverLifetime">
        <field name="enabled">true</field>
        <field name="color">0 1 1 1 1; 1 1 1 1 0</field>
      </field>
      <field name="sizeOverLifetime">
        <field name="enabled">true</field>
        <field name="size">0 1; 0.5 1.5; 1 0</field>
      </field>
    </component>
  </node>)");
    auto cloud = LoadTemplate("Prefabs/Cloud");
    GameObject* copy = Instantiate(cloud.get(), nullptr, false);
    auto* ps = copy->GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->sortingOrder(), 4);
    ASSERT_NE(ps->sprite(), nullptr);
    EXPECT_EQ(ps->randomSeed(), 12u);
    EXPECT_FALSE(ps->useAutoRandomSeed());
    EXPECT_EQ(ps->main.duration, 0.8f);
    EXPECT_FALSE(ps->main.loop);
    EXPECT_EQ(ps->main.startLifetime.min, 0.5f);
    EXPECT_EQ(ps->main.startLifetime.max, 1);
    // A single number in a range field fills both ends, while "0.5 1" gave min and max.
    EXPECT_EQ(ps->main.startSpeed.min, 40);
    EXPECT_EQ(ps->main.startSpeed.max, 40);
    EXPECT_EQ(ps->main.startColor.min, Color::white());
    EXPECT_EQ(ps->main.startColor.max, Color(1, 0.5f, 0, 0.5f));
    EXPECT_EQ(ps->main.gravityModifier, 0.25f);
    // Enums are written as numbers in the file: 1 is World here, and 1 is Circle for the shape
    // type.
    EXPECT_EQ(ps->main.simulationSpace, ParticleSystemSimulationSpace::World);
    EXPECT_EQ(ps->main.maxParticles, 64);
    ASSERT_EQ(ps->emission.bursts.size(), 2u);
    EXPECT_EQ(ps->emission.bursts[1].time, 0.2f);
    EXPECT_EQ(ps->emission.bursts[1].count, 5);
    EXPECT_EQ(ps->emission.bursts[1].cycles, 2);
    EXPECT_EQ(ps->emission.bursts[1].interval, 0.1f);
    EXPECT_EQ(ps->shape.shapeType, ParticleSystemShapeType::Circle);
    EXPECT_EQ(ps->shape.radius, 30);
    EXPECT_TRUE(ps->colorOverLifetime.enabled);
    EXPECT_EQ(ps->colorOverLifetime.color.Evaluate(0.5f), Color(1, 1, 1, 0.5f));
    EXPECT_TRUE(ps->sizeOverLifetime.enabled);
    // A quarter of the life lies midway between the keys "0 1" and "0.5 1.5", hence 1.25.
    EXPECT_FLOAT_EQ(ps->sizeOverLifetime.size.Evaluate(0.25f), 1.25f);
    world.Step(4);
    // 20 from the burst at 0, then 5 each at 0.2 and 0.3 s. The oldest are 0.3 s old and the
    // shortest life is 0.5 s, so none has died.
    EXPECT_EQ(ps->particleCount(), 30);
}

TEST_F(Particles, BadFieldsNameTheFileTheLineAndTheField) {
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"startSize", "big", "field 'startSize' is not 'v' or 'min max': 'big'"},
        {"startColor", "1 0 0; 0 1 0; 0 0 1",
         "field 'startColor' is not a colour or two colours apart by ';'"},
        {"bursts", "<item>0 -3</item>",
         "field 'bursts' has an item that is not 'time count [cycles [interval]]': '0 -3'"},
        {"colorOverLifetime", "<field name=\"color\">0 red</field>",
         "field 'color' is not keys 't colour; t colour; ...': '0 red'"},
        {"sizeOverLifetime", "<field name=\"size\">0 1;; 1 0</field>",
         "field 'size' is not keys 't v; t v; ...'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string field = c.field;
        // Finds the outer field to wrap the bad one in: bursts belong to emission, and the start
        // values to main. The two OverLifetime cases name a module themselves and bring their
        // inner field in text, so they get no wrapper.
        std::string module =
            field == "bursts"                                                         ? "emission"
            : field.find("Lifetime") != std::string::npos && field != "startLifetime" ? ""
                                                                                      : "main";
        std::string inner = "<field name=\"" + field + "\">" + c.text + "</field>";
        std::string fields =
            module.empty() ? inner : "<field name=\"" + module + "\">" + inner + "</field>";
        const std::string path = std::string("Prefabs/Bad_") + c.field;
        world.WriteContent("Resources/" + path + ".prefab.xml",
                           "<node name=\"Bad\">\n<transform/>\n<component "
                           "type=\"ge.ParticleSystem\">\n" +
                               fields + "\n</component></node>");
        try {
            LoadTemplate(path);
            ADD_FAILURE() << "no error";
        } catch (const ContentException& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(path + ".prefab.xml:4"), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
}

TEST(ParticleDrawing, ParticlesDrawWithTheirSpriteInTheirSortingPlace) {
    rendertest::RenderWorld rw;
    const Color grey{0.2f, 0.2f, 0.2f, 1};
    rw.AddCamera(5, grey);
    auto* ps = Still("Sparks");
    // 2 units (20 px) wide: green on the left, blue on the right.
    ps->SetSprite(Sprite::Create(rendertest::Halves(4, 4, Color::green(), Color::blue())));
    ps->main.startSize = 2;
    ps->emission.bursts = {{0, 3}};
    // A red square of 1 unit over the middle, drawn above or below them.
    GameObject* cover = GameObject::Create("Cover");
    auto* red = cover->AddComponent<SpriteRenderer>();
    red->SetSprite(Sprite::Create(rendertest::Solid(4, 4, Color::white()), {}, {0.5f, 0.5f}, 4));
    red->SetColor(Color::red());
    rw.world.Step();
    ASSERT_EQ(ps->particleCount(), 3);

    struct Case {
        int particleOrder;
        int coverOrder;
        Color middle;
    };
    // With the cover on top the middle shows red; with the particles on top it shows their green
    // half.
    const Case cases[] = {{0, 1, Color::red()}, {2, 1, Color::green()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.particleOrder);
        ps->SetSortingOrder(c.particleOrder);
        red->SetSortingOrder(c.coverOrder);
        FrameImage img = rw.Frame();
        // The particles span x 40 to 60 and the cover 45 to 55. So 47 lies in both, 42 and 58 in
        // one half each beyond the cover, and 62 outside both.
        EXPECT_PIXEL(img, 47, 50, c.middle, 0.05f);
        EXPECT_PIXEL(img, 42, 50, Color::green(), 0.05f);
        EXPECT_PIXEL(img, 58, 50, Color::blue(), 0.05f);
        EXPECT_PIXEL(img, 62, 50, grey, 0.05f);
        EXPECT_TRUE(ps->isVisible());
    }
}

}  // namespace
}  // namespace ge
