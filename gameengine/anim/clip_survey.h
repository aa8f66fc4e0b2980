#pragma once
// What the animators of a template play, for content checks: one row per
// state of every Animator in the tree, inactive nodes included, saying
// whether the state's clip raises a named event. Effect pools wait for "end"
// (and "mid") from the animator on an effect's root node, so a content test
// can check that every effect template raises them:
//
//   for (const auto& row : ge::ListAnimatorClips(*effect, "end"))
//       if (row.nodePath.empty() && row.playsOnEnable && !row.loop)
//           EXPECT_TRUE(row.raises) << row.state;
//
// Controllers are loaded as the animators would load them (a missing one is
// logged and gives no rows). Main thread only.

#include <string>
#include <string_view>
#include <vector>

namespace ge {

class GameObject;

struct AnimatorClipRow {
    // From the root: "" for the root itself, "a/b" for a descendant.
    std::string nodePath;
    std::string state;
    // The clip's name (its file name for clips loaded by path).
    std::string clip;
    bool loop = false;
    // The animator's default state, or a state reached from it through the
    // `next` of non-looping states: what plays when the node is shown.
    bool playsOnEnable = false;
    // The clip has an event of the asked name.
    bool raises = false;
};

std::vector<AnimatorClipRow> ListAnimatorClips(const GameObject& root, std::string_view eventName);

}  // namespace ge
