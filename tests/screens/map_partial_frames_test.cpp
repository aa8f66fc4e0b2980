// The map as shipped, drawn offscreen: its clouds drift every frame, so its
// frames are drawn only where they changed. What those frames leave on the
// target must be what a whole frame of the same state draws, pixel for
// pixel, frame after frame.

#include <gtest/gtest.h>

#include "flow_fixture.h"
#include "gameengine/render/render_system.h"

namespace {

using flowtest::FlowWorld;

class MapPartialFrames : public FlowWorld {};

TEST_F(MapPartialFrames, DriftingCloudsDrawOnlyWhereTheyMoveAndLikeAWholeFrame) {
    ge::RenderSystem& rs =
        ge::RenderSystem::Open(world.runtime(), {.headless = true, .width = 270, .height = 480});
    StartProgram();
    world.StepSeconds(1);
    uint64_t partial = rs.framesPartial(), shown = rs.framesPresented();
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        world.Step(3);
        ge::FrameImage left = rs.ReadBack();
        ge::FrameImage whole = rs.Capture();
        ASSERT_EQ(left.rgba.size(), whole.rgba.size());
        size_t wrong = 0;
        for (size_t p = 0; p < left.rgba.size(); ++p)
            wrong += left.rgba[p] != whole.rgba[p];
        EXPECT_EQ(wrong, 0u) << "bytes differ from a whole frame";
    }
    EXPECT_GT(rs.framesPresented() - shown, 0u) << "the clouds move";
    EXPECT_GT(rs.framesPartial() - partial, 0u) << "and only around themselves";
}

}  // namespace
