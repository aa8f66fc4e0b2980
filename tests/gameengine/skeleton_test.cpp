// Skeletal figures: their content files, the animation state's tracks
// (completion per play, loops, events at their times, handlers that change
// course), the world figure and the canvas figure built from templates,
// posed, restarted when shown, and heard by the node's event handlers.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "gameengine/anim/animation_state.h"
#include "gameengine/anim/animator.h"
#include "gameengine/anim/skeleton_animation.h"
#include "gameengine/anim/skeleton_data.h"
#include "gameengine/anim/skeleton_graphic.h"
#include "gameengine/assets/resources.h"
#include "gameengine/assets/templates.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/api.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/instantiate.h"
#include "gameengine/render/texture.h"
#include "gameengine/testing/testing.h"

namespace ge {
namespace {

using Names = std::vector<std::string>;

// A body with a wing that flaps and a tail (a bare joint) that carries a
// tip; at 10 art pixels a world unit.
constexpr const char* kFigure = R"(<skeleton pixelsPerUnit="10">
  <part name="body" sprite="Art/body"/>
  <part name="wing" parent="body" sprite="Art/wing" position="20 0"/>
  <part name="tail" parent="body" position="-20 0"/>
  <part name="tip" parent="tail" sprite="Art/tip" position="-10 0"/>
  <animation name="flap" length="1">
    <track part="wing" property="rotation">
      <key time="0" value="0"/><key time="0.5" value="90"/><key time="1" value="0"/>
    </track>
    <track part="tail" property="position"><key time="0" value="-20 0"/><key time="1" value="-20 10"/></track>
    <track part="tip" property="alpha"><key time="0" value="1"/><key time="1" value="0"/></track>
    <event time="0.5" name="mid"/>
    <event time="1" name="end"/>
  </animation>
  <animation name="blink">
    <frames part="body">
      <frame sprite="Art/body" duration="0.2"/>
      <frame sprite="Art/shut" duration="0.2"/>
    </frames>
    <event time="0" name="start"/>
  </animation>
</skeleton>)";

// Gives the tests a world with the four sprites and the Dragon figure already written. Most tests
// step 0.25 s a frame, so flap's events at 0.5 s and 1 s fall on frames 2 and 4, and blink, 0.4 s
// long, ends on frame 2.
class Skeletons : public ::testing::Test {
protected:
    // The frame time is a parameter so that a derived fixture can use another step. The default of
    // 0.25 is exact in binary, so sums of frames reach 0.5 and 1 without rounding.
    explicit Skeletons(double frameTime = 0.25)
        : world(testing::WorldOptions{.frameTime = frameTime}) {
        // The colours differ so that a packed region can be told from its neighbours, and the
        // sizes give the expected quads: at 10 pixels a unit the wing's 10 pixels make a quad 1
        // unit wide, reaching 0.5 either side of its centre.
        effectstest::WritePng(world, "Art/body", 20, 20, Color::red());
        effectstest::WritePng(world, "Art/shut", 20, 20, Color(0.5f, 0, 0, 1));
        effectstest::WritePng(world, "Art/wing", 10, 10, Color::blue());
        effectstest::WritePng(world, "Art/tip", 6, 6, Color::green());
        world.WriteContent("Resources/Figures/Dragon.skel.xml", kFigure);
    }
    // Loads through the resource path, not the parser, so a broken file gives null here and a log
    // entry instead of an exception.
    std::shared_ptr<SkeletonData> Figure() {
        return Resources::Load<SkeletonData>("Figures/Dragon");
    }

    // The centre of quad q of a mesh, and its first corner's alpha.
    static Vector2 Centre(const VertexHelper& mesh, int q) {
        // Each quad owns four consecutive vertices, so quad q starts at q * 4. The bounds-checked
        // at() throws when a part expected to be drawn has no quad.
        Vector2 sum;
        for (int k = 0; k < 4; ++k) {
            const Vector3& p = mesh.vertices().at(q * 4 + k).position;
            sum = {sum.x + p.x / 4, sum.y + p.y / 4};
        }
        return sum;
    }
    // Shows rotation, which the centre cannot: a part turning about its own middle moves its
    // corners while the average of the four stays put.
    static Vector2 Corner(const VertexHelper& mesh, int q) {
        const Vector3& p = mesh.vertices().at(q * 4).position;
        return {p.x, p.y};
    }
    // Asks the figure for its mesh as drawing would. Callers get a reference, not a copy, so they
    // check it before stepping the world again.
    static const VertexHelper& MeshOf(SkeletonAnimation* figure) {
        // Both start at the opposite of what is expected, so the checks below fail unless DrawMesh
        // really sets them.
        Texture* texture = nullptr;
        bool worldSpace = true;
        const VertexHelper* mesh = figure->DrawMesh(texture, worldSpace);
        EXPECT_FALSE(worldSpace);
        EXPECT_NE(texture, nullptr);
        // Static, so that the returned reference stays valid when there is no mesh; the caller
        // then sees zero vertices.
        static const VertexHelper none;
        return mesh ? *mesh : none;
    }

    testing::World world;
};

// Positions pass through scaling and rotation in float, so exact equality would be too strict.
void ExpectNear(Vector2 a, Vector2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
}

TEST_F(Skeletons, AFigureFileGivesPartsAnimationsAndOneTextureOfItsSprites) {
    auto data = Figure();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->pixelsPerUnit(), 10);
    ASSERT_EQ(data->parts().size(), 4u);
    EXPECT_EQ(data->parts()[3].name, "tip");
    // A parent is stored as an index into parts(): 2 is the tail, the third part in the file.
    EXPECT_EQ(data->parts()[3].parent, 2);
    // -1 marks a part with no sprite, a bare joint that moves its children but draws no quad.
    EXPECT_EQ(data->parts()[2].sprite, -1);
    EXPECT_EQ(data->FindAnimation("flap")->duration, 1);
    // Without a length: its last frame's end.
    EXPECT_FLOAT_EQ(data->FindAnimation("blink")->duration, 0.4f);
    EXPECT_EQ(data->FindAnimation("walk"), nullptr);

    // Each sprite's pixels sit in the figure's texture where its region says.
    ASSERT_NE(data->texture(), nullptr);
    // In the order the file first names them.
    const std::pair<const char*, Color> sprites[] = {{"Art/body", Color::red()},
                                                     {"Art/wing", Color::blue()},
                                                     {"Art/tip", Color::green()},
                                                     {"Art/shut", Color(0.5f, 0, 0, 1)}};
    // Four regions although Art/body is named twice, by the part and by blink's first frame: a
    // sprite is packed once. Art/shut comes last because only the animation names it.
    ASSERT_EQ(data->regions().size(), std::size(sprites));
    // Packed in memory, the pixels are made again from the sprites' images
    // once freed.
    Texture& t = *data->texture();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as packed" : "made again");
        if (pass == 1) {
            // Both conditions must hold before the second pass, or it would just read the same
            // pixels again and prove nothing about rebuilding them.
            ASSERT_TRUE(t.ReleasePixels());
            ASSERT_FALSE(t.pixelsInMemory());
        }
        for (size_t i = 0; i < std::size(sprites); ++i) {
            const SkeletonRegion& r = data->regions()[i];
            SCOPED_TRACE(r.path);
            EXPECT_EQ(r.path, sprites[i].first);
            // Turns a texture coordinate into a pixel by cutting off the fraction, so callers
            // should aim at pixel centres and not at edges.
            auto at = [&](float u, float v) {
                return t.GetPixel(static_cast<int>(u * t.width()),
                                  static_cast<int>(v * t.height()));
            };
            // Half a pixel inward from each edge is the centre of the first and last pixel. At the
            // far edge itself, xMax * width would give the pixel after the region.
            const float u0 = r.uv.xMin() + 0.5f / t.width(), u1 = r.uv.xMax() - 0.5f / t.width();
            const float v0 = r.uv.yMin() + 0.5f / t.height(), v1 = r.uv.yMax() - 0.5f / t.height();
            // Two opposite corners are enough to catch a region that is shifted or has the wrong
            // size. The tolerance leaves room for a channel such as 0.5 being rounded when stored.
            for (Color c : {at(u0, v0), at(u1, v1)}) {
                EXPECT_NEAR(c.r, sprites[i].second.r, 0.01f);
                EXPECT_NEAR(c.g, sprites[i].second.g, 0.01f);
                EXPECT_NEAR(c.b, sprites[i].second.b, 0.01f);
            }
            // The region's share of the texture, turned back into pixels, must be the sprite's own
            // size, so packing neither scales nor crops it.
            EXPECT_FLOAT_EQ(r.uv.width * t.width(), r.size.x);
            EXPECT_FLOAT_EQ(r.uv.height * t.height(), r.size.y);
            // Clear around it, so filtering takes nothing from its neighbours.
            EXPECT_EQ(at(r.uv.xMin() - 0.5f / t.width(), v0).a, 0);
        }
    }
}

TEST_F(Skeletons, BadFiguresNameTheFileAndTheLine) {
    struct Case {
        const char* body;  // inside <skeleton>, from line 2
        const char* message;
    };
    // In the second case b is defined, but after the part that names it, and it is still an error:
    // a parent has to come before its children. The last two cases expect no line number in the
    // message.
    const Case cases[] = {
        {"<part name=\"a\"/>\n<part name=\"a\"/>", ":3: part 'a' is defined twice"},
        {"<part name=\"a\" parent=\"b\"/>\n<part name=\"b\"/>", ":2: no part 'b'"},
        {"<part name=\"a\" sprite=\"Art/none\"/>", ":2: no sprite 'Art/none'"},
        {"<part name=\"a\" position=\"1\"/>", ":2: position is not 'x y': '1'"},
        {"<part name=\"a\"/>\n<animation name=\"x\">\n<track part=\"a\" property=\"colour\"/>"
         "</animation>",
         ":4: unknown track property 'colour'"},
        {"<part name=\"a\"/>\n<animation name=\"x\"><track part=\"a\" property=\"scale\">\n<key "
         "time=\"0\" value=\"2\"/></track></animation>",
         ":4: value is not 'x y': '2'"},
        {"<part name=\"a\"/>\n<animation name=\"x\"><frames part=\"a\">\n<frame "
         "sprite=\"Art/body\"/></frames></animation>",
         ":4: <frame> needs duration"},
        {"<part name=\"a\"/>\n<animation name=\"x\" length=\"1\">\n<event time=\"2\" "
         "name=\"late\"/></animation>",
         ":4: event 'late' lies after the animation's end"},
        {"<part name=\"a\"/>\n<animation name=\"x\"/>\n<animation name=\"x\"/>",
         ":4: animation 'x' is defined twice"},
        {"<bone name=\"a\"/>", ":2: unexpected <bone> in <skeleton>"},
        {"", "a skeleton needs at least one <part>"},
        {"<part name=\"a\">", "XML error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string text = std::string("<skeleton>\n") + c.body + "\n</skeleton>";
        try {
            SkeletonData::Parse(text, "Bad.skel.xml");
            ADD_FAILURE() << "no error";
        } catch (const ContentException& e) {
            const std::string what = e.what();
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the message begins with the file name.
            EXPECT_EQ(what.rfind("Bad.skel.xml", 0), 0u) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
    // Loaded by path, the error is logged and the figure is null.
    world.WriteContent("Resources/Figures/Broken.skel.xml", "<skeleton>\n<part/>\n</skeleton>");
    // Bad.skel.xml above went to the parser directly and threw; the same kind of mistake reached
    // through a resource path must not throw.
    EXPECT_EQ(Resources::Load<SkeletonData>("Figures/Broken"), nullptr);
    EXPECT_TRUE(world.log().Contains("Broken.skel.xml:2: <part> needs a name"));
}

// Writes "what@frame" for the entry's and the state's notifications.
struct Heard {
    Names seen;
    // The handlers keep a pointer to this object, so it has to stay alive and in place for as long
    // as the state is updated. It subscribes to the state, not to one entry, and so hears entries
    // set later and on other tracks.
    void Listen(AnimationState& state) {
        state.onComplete() += [this](TrackEntry& e) {
            // The frame number is the world's, not the state's, so it is meaningful only when the
            // world is stepped along with the state.
            seen.push_back(e.animationName() + " complete@" + std::to_string(Time::frameCount()));
        };
        state.onEvent() += [this](TrackEntry&, const AnimationEvent& ev) {
            seen.push_back(ev.name + "@" + std::to_string(Time::frameCount()));
        };
    }
};

TEST_F(Skeletons, TracksCompleteOncePerPlayOrEveryPassAndRaiseTheirEvents) {
    struct Case {
        const char* name;
        // Receives the same list that the listener writes to, so a callback a case adds can record
        // its place in the order.
        std::function<void(AnimationState&, Names&)> start;
        int frames;  // of 0.25 s
        Names expected;
    };
    // Flap once: mid at 0.5 s is frame 2, end at 1 s is frame 4, and an event at the very end
    // comes before the completion. The two further frames show that nothing repeats. At half speed
    // a frame adds 0.125 s, which moves the same three to frames 4 and 8.
    const Case cases[] = {
        {"once",
         [](AnimationState& s, Names&) { s.SetAnimation(0, "flap", false); },
         6,
         {"mid@2", "end@4", "flap complete@4"}},
        {"looping",
         [](AnimationState& s, Names&) { s.SetAnimation(0, "flap", true); },
         8,
         {"mid@2", "end@4", "flap complete@4", "mid@6", "end@8", "flap complete@8"}},
        {"the entry's callback comes first",
         [](AnimationState& s, Names& seen) {
             // The entry's own callback must run before the state's listener, so "entry" comes
             // ahead of "blink complete".
             s.SetAnimation(0, "blink", false)->onComplete() +=
                 [&seen](TrackEntry&) { seen.push_back("entry"); };
         },
         3,
         {"start@1", "entry", "blink complete@2"}},
        {"played again from its complete",
         [](AnimationState& s, Names&) {
             auto first = s.SetAnimation(0, "blink", false);
             // On frame 2 the first blink ends and this puts a new one on the same track in the
             // middle of the notification. The new entry raises its time-0 event on the next
             // update, frame 3, and would end on frame 4, after the case stops.
             first->onComplete() += [&s](TrackEntry&) { s.SetAnimation(0, "blink", false); };
         },
         3,
         // The state's listener does not hear the replaced entry's end.
         {"start@1", "start@3"}},
        {"replaced half way",
         [](AnimationState& s, Names&) {
             s.SetAnimation(0, "flap", false);
             s.onEvent() += [&s](TrackEntry& e, const AnimationEvent& ev) {
                 // Checks the animation as well as the event, so the swap happens for flap alone.
                 // Flap is dropped at 0.5 s, which is why its end event and completion are missing
                 // from the expected list.
                 if (ev.name == "mid" && e.animationName() == "flap")
                     s.SetAnimation(0, "blink", false);
             };
         },
         5,
         {"mid@2", "start@3", "blink complete@4"}},
        {"two tracks side by side",
         [](AnimationState& s, Names&) {
             // Within a frame, track 0 reports before track 1. Blink loops every 0.4 s, so the
             // frames at 0.5 s and 1 s each cross an end: the completion comes first, then the
             // start event of the next pass. Frame 3, at 0.75 s, crosses none.
             s.SetAnimation(0, "flap", false);
             s.SetAnimation(1, "blink", true);
         },
         4,
         {"start@1", "mid@2", "blink complete@2", "start@2", "end@4", "flap complete@4",
          "blink complete@4", "start@4"}},
        {"at half speed",
         [](AnimationState& s, Names&) { s.SetAnimation(0, "flap", false)->SetTimeScale(0.5f); },
         8,
         {"mid@4", "end@8", "flap complete@8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Driven by hand with no figure or node around it, so nothing except the loop below moves
        // its time.
        AnimationState state;
        state.SetData(Figure());
        Heard heard;
        // Has to happen before the case starts, so that no notification is missed.
        heard.Listen(state);
        c.start(state, heard.seen);
        const int first = Time::frameCount();
        for (int f = 0; f < c.frames; ++f) {
            // The world goes first, so that the frame number is already the new one when the
            // update raises its notifications. The 0.25 passed to Update matches the fixture's
            // frame time.
            world.Step();
            state.Update(0.25f);
        }
        // Frames counted from the start of the case.
        Names expected;
        // Expected frames are written relative to the case and moved by the frame it started on:
        // with first at 6, "mid@2" becomes "mid@8". An entry without '@' is compared as it stands.
        for (const std::string& s : c.expected) {
            const auto at = s.find('@');
            expected.push_back(at == std::string::npos
                                   ? s
                                   : s.substr(0, at + 1) +
                                         std::to_string(std::stoi(s.substr(at + 1)) + first));
        }
        EXPECT_EQ(heard.seen, expected);
    }
}

TEST_F(Skeletons, AnUnknownAnimationNamesItselfAndTheFigure) {
    AnimationState state;
    state.SetData(Figure());
    try {
        // An unknown name throws at once and does not wait for the next update, so the error
        // appears where the mistake was made.
        state.SetAnimation(0, "walk", true);
        ADD_FAILURE() << "no error";
    } catch (const ArgumentException& e) {
        EXPECT_NE(std::string(e.what()).find("no animation 'walk' in"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("Dragon.skel.xml"), std::string::npos);
    }
    // The failed call leaves the track empty; no half-made entry stays behind to be updated later.
    EXPECT_EQ(state.GetCurrent(0), nullptr);
}

// Fifty 0.02 s frames, each a hair short in float, still reach a second.
class SkeletonsAt50 : public Skeletons {
protected:
    // Changes only the frame time; the sprites and the figure are written by the base constructor
    // as before.
    SkeletonsAt50() : Skeletons(0.02) {}
};

TEST_F(SkeletonsAt50, AOneSecondAnimationCompletesOnTheFiftiethFrame) {
    auto* figure = GameObject::Create("Dragon")->AddComponent<SkeletonAnimation>();
    figure->SetSkeletonDataAsset(Figure());
    int completedAt = 0;
    figure->animationState().SetAnimation(0, "flap", false)->onComplete() +=
        [&](TrackEntry&) { completedAt = Time::frameCount(); };
    // Read before stepping, so the difference below is the number of frames played.
    const int first = Time::frameCount();
    // Two frames more than needed, so a late completion is reported as 51 or 52 instead of looking
    // as if it never came.
    world.Step(52);
    EXPECT_EQ(completedAt - first, 50);
}

// Sits on the same node as the figure and records the event names it is handed. It does not
// subscribe to anything; implementing the interface is enough.
class EventNode : public Behaviour, public IAnimationEventHandler {
public:
    Names seen;
    void OnAnimationEvent(const AnimationEvent& e) override { seen.push_back(e.name); }
};

TEST_F(Skeletons, AWorldFigureFromATemplatePosesItsPartsAndRestartsWhenShown) {
    world.WriteContent("Resources/Prefabs/Dragon.prefab.xml", R"(
<node name="Dragon">
  <transform/>
  <component type="ge.SkeletonAnimation">
    <field name="skeletonDataAsset">Figures/Dragon</field>
    <field name="startingAnimation">flap</field>
    <field name="startingLoop">false</field>
    <field name="timeScale">2</field>
    <field name="sortingOrder">5</field>
  </component>
</node>)");
    auto dragon = LoadTemplate("Prefabs/Dragon");
    GameObject* copy = Instantiate(dragon.get(), nullptr, false);
    // Added after the figure is already in place, so handlers that join the node later must be
    // found as well.
    auto* events = copy->AddComponent<EventNode>();
    auto* figure = copy->GetComponent<SkeletonAnimation>();
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->sortingOrder(), 5);
    EXPECT_EQ(figure->startingAnimation(), "flap");
    EXPECT_EQ(figure->timeScale(), 2);
    // No frame has been stepped yet, so the starting animation must begin when the copy is shown
    // and not on its first update.
    ASSERT_NE(figure->animationState().GetCurrent(0), nullptr);

    // Quads of the parts with sprites, in world units: body, wing, tip.
    const VertexHelper& rest = MeshOf(figure);
    // Three parts have sprites, at four vertices each; the tail adds none, so the tip is quad 2
    // although it is part 3.
    ASSERT_EQ(rest.vertices().size(), 12u);
    // File positions are in art pixels and add up along the parents. The wing is at 20 / 10 = 2
    // units, and the tip at (-20 - 10) / 10 = -3.
    ExpectNear(Centre(rest, 0), {0, 0});
    ExpectNear(Centre(rest, 1), {2, 0});
    ExpectNear(Centre(rest, 2), {-3, 0});
    ExpectNear(Corner(rest, 1), {1.5f, -0.5f});

    world.Step();  // 0.5 s at twice the speed: the wing is up
    const VertexHelper& half = MeshOf(figure);
    ExpectNear(Centre(half, 1), {2, 0});
    // At rest this corner lies at (-0.5, -0.5) from the wing's centre; a quarter turn
    // anticlockwise takes it to (0.5, -0.5), and so to (2.5, -0.5).
    ExpectNear(Corner(half, 1), {2.5f, -0.5f});  // turned a quarter about its centre
    // Half way, the tail's height is 5 of its 10 pixels, which is 0.5 units. The tip has no
    // position track and gets this from its parent.
    ExpectNear(Centre(half, 2), {-3, 0.5f});     // carried by the tail
    // Vertex 8 is the first of quad 2, the tip, whose alpha is half way from 1 to 0.
    EXPECT_NEAR(half.vertices()[8].color.a, 0.5f, 1e-5);
    EXPECT_EQ(events->seen, Names{"mid"});

    // Brings the play time to 2 s, twice the animation's length. Without looping, the last pose
    // holds and the events are not raised again.
    world.Step(3);
    EXPECT_EQ(events->seen, (Names{"mid", "end"}));
    // A part at alpha 0 is left out of the mesh instead of being drawn invisibly, so quad numbers
    // shift when a part fades out.
    EXPECT_EQ(MeshOf(figure).vertices().size(), 8u);  // the tip has faded out

    copy->SetActive(false);
    // Hiding the node clears the track, so showing it again starts from the beginning and does not
    // resume the finished play.
    EXPECT_EQ(figure->animationState().GetCurrent(0), nullptr);
    copy->SetActive(true);
    // The tip has its quad back, at its rest place, before any frame is stepped.
    ExpectNear(Centre(MeshOf(figure), 2), {-3, 0});
    // Two frames at twice the speed are one second, a full second play with both its events.
    world.Step(2);
    EXPECT_EQ(events->seen, (Names{"mid", "end", "mid", "end"}));
}

TEST_F(Skeletons, AFigureMayDestroyItselfFromItsCompletion) {
    // Handles read as null once their object is destroyed, which a raw pointer cannot tell.
    std::vector<Handle<SkeletonAnimation>> figures;
    for (int i = 0; i < 3; ++i) {
        auto* figure = GameObject::Create("Dragon")->AddComponent<SkeletonAnimation>();
        figure->SetSkeletonDataAsset(Figure());
        // The middle figure plays the shorter animation and goes on frame 2, while its neighbours
        // play on until frame 4. Updating the others has to survive one disappearing from between
        // them.
        auto entry = figure->animationState().SetAnimation(0, i == 1 ? "blink" : "flap", false);
        // Destroys the figure at once, while its own state is still in the call that raised the
        // completion. A deferred destroy would not exercise this.
        entry->onComplete() += [figure](TrackEntry&) { DestroyImmediate(figure->gameObject()); };
        // Heard after the completion: it must not run on a destroyed figure.
        entry->onEvent() += [figure](TrackEntry&, const AnimationEvent& e) {
            EXPECT_TRUE(figure->alive()) << e.name;
        };
        figures.emplace_back(figure);
    }
    // 1.25 s, past the end of both animations.
    world.Step(5);
    for (const auto& h : figures)
        EXPECT_FALSE(h);
}

TEST_F(Skeletons, AFlipbookShowsItsFramesInTurnAndHoldsTheLast) {
    auto data = Figure();
    auto* figure = GameObject::Create("Eye")->AddComponent<SkeletonAnimation>();
    figure->SetSkeletonDataAsset(data);
    figure->animationState().SetAnimation(0, "blink", false);
    // The body is the first part with a sprite, so vertex 0 is its first corner. Its texture
    // coordinate tells which flipbook frame is showing.
    auto bodyUv = [&] {
        const VertexHelper& mesh = MeshOf(figure);
        return mesh.vertices().at(0).uv0;
    };
    auto region = [&](const char* path) {
        for (const SkeletonRegion& r : data->regions())
            if (r.path == path)
                return r.uv;
        // Reached only when no region has this path; the empty rectangle lets the function return
        // after the failure is recorded.
        ADD_FAILURE() << "no region " << path;
        return Rect{};
    };
    const Rect open = region("Art/body"), shut = region("Art/shut");
    // Counted in frames of 0.25 s. Frame 1 is inside the second picture, which lasts from 0.2 to
    // 0.4 s, and frame 3, at 0.75 s, is past the end and must still show it.
    const std::pair<int, Rect> frames[] = {{0, open}, {1, shut}, {3, shut}};
    int stepped = 0;
    for (auto [frame, region] : frames) {
        // The table holds totals, so this steps by the difference: 0, 1 and then 2 frames. The
        // first check sees the pose before any time has passed.
        world.Step(frame - stepped);
        stepped = frame;
        SCOPED_TRACE(frame);
        EXPECT_FLOAT_EQ(bodyUv().x, region.xMin());
        EXPECT_FLOAT_EQ(bodyUv().y, region.yMin());
    }
}

TEST_F(Skeletons, ACanvasFigurePlaysInCanvasUnitsTintedByItsColour) {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    GameObject* node = GameObject::Create("Skeleton", canvas->transform());
    // Made inactive before the component is added, so this figure stays out of the way until the
    // last part of the test.
    node->SetActive(false);
    auto* figure = node->AddComponent<SkeletonGraphic>();
    world.WriteContent("Resources/Prefabs/Banner.prefab.xml", R"(
<node name="Banner">
  <rect sizeDelta="100 100"/>
  <component type="ge.SkeletonGraphic">
    <field name="skeletonDataAsset">Figures/Dragon</field>
    <field name="color">1 1 1 0.5</field>
  </component>
</node>)");
    auto banner = LoadTemplate("Prefabs/Banner");
    GameObject* shown = Instantiate(banner.get(), canvas->transform(), false);
    auto* graphic = shown->GetComponent<SkeletonGraphic>();
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->mainTexture(), graphic->skeletonDataAsset()->texture());
    int completed = 0;
    // The template names no starting animation, so play begins here, with the time at 0.
    graphic->animationState().SetAnimation(0, "flap", false)->onComplete() +=
        [&](TrackEntry&) { ++completed; };
    world.Step(2);
    // Called by hand so that the mesh read next has the pose of the latest step.
    graphic->Rebuild();
    const VertexHelper& mesh = graphic->mesh();
    ASSERT_EQ(mesh.vertices().size(), 12u);
    // On a canvas one art pixel is one unit, so the tip is at (-30, 5), where the world figure has
    // it at (-3, 0.5).
    ExpectNear(Centre(mesh, 2), {-30, 5});
    EXPECT_NEAR(mesh.vertices()[0].color.a, 0.5f, 1e-5);
    // The graphic's colour multiplies the part's own alpha: the tip is 0.5 * 0.5 = 0.25, and the
    // body above is 1 * 0.5.
    EXPECT_NEAR(mesh.vertices()[8].color.a, 0.25f, 1e-5);
    world.Step(3);
    EXPECT_EQ(completed, 1);

    // No figure yet: nothing to draw, nothing plays.
    node->SetActive(true);
    // From here on the checks are about the second figure, the one made inactive at the start,
    // which has no skeleton data.
    graphic = figure;
    graphic->Rebuild();
    EXPECT_EQ(graphic->mesh().vertices().size(), 0u);
    // Naming an animation before there is a figure is not an error; the name is looked up when the
    // data arrives.
    graphic->SetStartingAnimation("walk");
    graphic->SetSkeletonDataAsset(Figure());
    // An unknown starting animation is logged with the node's name, whereas SetAnimation throws
    // for the same mistake. The figure stays usable, with nothing playing.
    EXPECT_TRUE(world.log().Contains("SkeletonGraphic on 'Skeleton': startingAnimation"));
    EXPECT_EQ(graphic->animationState().GetCurrent(0), nullptr);
}

}  // namespace
}  // namespace ge
