#pragma once
// Animation clips: keyframed tracks over a node and its descendants, plus
// named events at set times. Clips are content (see README.md for the XML
// form); Resources::Load<AnimationClip>("Animations/Pulse") reads
// content/Resources/Animations/Pulse.anim.xml.
//
// Sampling is pure: Sample* functions read a clip at a time in seconds and
// touch nothing. A clip is immutable once parsed and may be shared by any
// number of animators. Main thread only (like every asset).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gameengine/core/math.h"

namespace ge {

enum class ClipProperty {
    LocalPosition,     // "position": Transform local position (x y [z])
    AnchoredPosition,  // "anchoredPosition": RectTransform (x y)
    LocalRotation,     // "rotation": local Euler angles in degrees (x y z)
    LocalScale,        // "scale" (x y [z]; z defaults to 1)
    Alpha,             // "alpha": 0..1 on the node's alpha target
    Sprite,            // "sprite": a sprite resource path
    Active             // "active": the node's active flag (0 or 1)
};

enum class Interpolation { Linear, Step };

struct Keyframe {
    float time = 0;
    Vector3 value;
    std::string sprite;  // Sprite tracks
};

struct ClipTrack {
    // Below the animated node: "" is the node itself, "a/b" a descendant.
    std::string path;
    ClipProperty property = ClipProperty::LocalPosition;
    Interpolation interpolation = Interpolation::Linear;
    // Sorted by time, at least one.
    std::vector<Keyframe> keys;
};

struct AnimationEvent {
    float time = 0;
    std::string name;
    // Optional payload handed to the handler as it is.
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
};

class AnimationClip {
public:
    // Parses a <clip> element's text. Throws ContentException naming
    // `source` and the line.
    static std::shared_ptr<AnimationClip> Parse(std::string_view xml, const std::string& source);

    const std::string& name() const { return name_; }
    // Seconds; the explicit length, else the last key or event time.
    float length() const { return length_; }
    bool loop() const { return loop_; }
    const std::vector<ClipTrack>& tracks() const { return tracks_; }
    // Sorted by time.
    const std::vector<AnimationEvent>& events() const { return events_; }

    // The track's value at `time` (clamped to the keys): linear between
    // keys, or the last key at or before time for Step tracks.
    static Vector3 SampleValue(const ClipTrack& track, float time);
    // The key in force at `time` (Sprite and Active tracks).
    static const Keyframe& KeyAt(const ClipTrack& track, float time);

    // Builders for code-made clips (tests, effects).
    AnimationClip(std::string name, float length, bool loop)
        : name_(std::move(name)), length_(length), loop_(loop) {}
    void AddTrack(ClipTrack track);
    void AddEvent(AnimationEvent e);

private:
    friend struct ClipReader;
    std::string name_;
    float length_ = 0;
    bool loop_ = false;
    std::vector<ClipTrack> tracks_;
    std::vector<AnimationEvent> events_;
};

// Named states, each playing one clip: what an Animator runs. Read from
// content/Resources/<path>.controller.xml.
struct AnimatorStateDef {
    std::string name;
    std::shared_ptr<AnimationClip> clip;
    float speed = 1;
    // Played when a non-looping clip ends; empty: hold the last frame.
    std::string next;
};

class AnimatorController {
public:
    // Parses a <controller> document; clips named by path load through
    // Resources. Throws ContentException naming `source` and the line.
    static std::shared_ptr<AnimatorController> Parse(std::string_view xml,
                                                     const std::string& source);

    const std::string& defaultState() const { return defaultState_; }
    const std::vector<AnimatorStateDef>& states() const { return states_; }
    const AnimatorStateDef* Find(std::string_view name) const;

    // Builders for code-made controllers.
    void AddState(AnimatorStateDef s);
    void SetDefaultState(std::string name) { defaultState_ = std::move(name); }

private:
    std::string defaultState_;
    std::vector<AnimatorStateDef> states_;
};

}  // namespace ge
