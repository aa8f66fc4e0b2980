#pragma once
// What a skeletal figure plays: numbered tracks, each playing one animation
// of the figure's SkeletonData, looping or once. Higher tracks are applied
// over lower ones, part by part.
//
//   auto entry = state.SetAnimation(0, "kaishiguanka", false);
//   entry->onComplete() += [](ge::TrackEntry&) { ... };
//
// Timing: Update(dt) advances every track by dt times the state's and the
// entry's timeScale. Events fire in time order in the step that reaches
// them (those at 0 in the first step after SetAnimation); a once animation
// completes when it reaches its end, once, and holds its last pose; a
// looping one completes at the end of every pass (a step spanning several
// passes fires each, at most 64). A time that a step reaches within 10 µs
// counts as reached. The entry's callbacks run first, then the state's.
// A handler may set, clear or replace animations (on any track) and destroy
// the figure: the rest of the replaced entry's events are then dropped. A
// throwing handler is logged; the others still run.
//
// SetAnimation names an animation of the figure; an unknown name throws
// ArgumentException naming it and the figure's file. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gameengine/anim/skeleton_data.h"
#include "gameengine/core/delegate.h"

namespace ge {

class TrackEntry {
public:
    int trackIndex() const { return track_; }
    const std::string& animationName() const { return animation_->name; }
    const SkeletonAnimationData& animation() const { return *animation_; }
    bool loop() const { return loop_; }
    // Seconds into the current pass.
    float trackTime() const { return static_cast<float>(time_); }
    // The animation's length.
    float animationEnd() const { return animation_->duration; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    // Passes completed (a once animation: 1 once it has ended).
    int completedLoops() const { return passes_; }
    // Still on its track.
    bool current() const { return current_; }

    // At the end of a once animation, and of every pass of a looping one.
    Event<TrackEntry&>& onComplete() { return onComplete_; }
    Event<TrackEntry&, const AnimationEvent&>& onEvent() { return onEvent_; }

    TrackEntry(int track, std::shared_ptr<const SkeletonData> figure,
               const SkeletonAnimationData& animation, bool loop)
        : track_(track), figure_(std::move(figure)), animation_(&animation), loop_(loop) {}

private:
    friend class AnimationState;
    int track_;
    // Keeps the animation alive while someone holds the entry.
    std::shared_ptr<const SkeletonData> figure_;
    const SkeletonAnimationData* animation_;
    bool loop_;
    float timeScale_ = 1;
    double time_ = 0;
    int passes_ = 0;
    bool fresh_ = true;  // no step yet: events at the start time fire
    bool done_ = false;
    bool current_ = true;
    Event<TrackEntry&> onComplete_;
    Event<TrackEntry&, const AnimationEvent&> onEvent_;
};

// A part as posed now: its sprite region (-1: none) and local values.
struct PartPose {
    int sprite = -1;
    Vector2 position;
    float rotation = 0;
    Vector2 scale{1, 1};
    float alpha = 1;
};

class AnimationState {
public:
    AnimationState() = default;
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    // The figure; changing it clears every track.
    const std::shared_ptr<SkeletonData>& data() const { return data_; }
    void SetData(std::shared_ptr<SkeletonData> data);

    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }

    // Plays `name` on `track` (0..63) from its start, replacing what played
    // there.
    std::shared_ptr<TrackEntry> SetAnimation(int track, std::string_view name, bool loop);
    // Null when the track plays nothing.
    TrackEntry* GetCurrent(int track) const;
    void ClearTrack(int track);
    void ClearTracks();

    Event<TrackEntry&>& onComplete() { return onComplete_; }
    Event<TrackEntry&, const AnimationEvent&>& onEvent() { return onEvent_; }
    // Also hears every event, after the listeners (the figure's node).
    void SetEventSink(std::function<void(const AnimationEvent&)> sink) { sink_ = std::move(sink); }

    void Update(float dt);
    // The rest pose with every track's animation applied at its time.
    void Apply(std::vector<PartPose>& pose) const;
    // Bumped by every change that may move the pose: steps of unfinished
    // animations, sets and clears.
    unsigned version() const { return version_; }

private:
    // False when a handler changed the state's course (the entry is gone).
    bool Advance(const std::shared_ptr<TrackEntry>& entry, double step);
    bool Fire(const std::shared_ptr<TrackEntry>& entry, double from, double to, bool inclusive);
    bool Complete(const std::shared_ptr<TrackEntry>& entry);
    bool Still(const std::shared_ptr<TrackEntry>& entry) const;

    std::shared_ptr<SkeletonData> data_;
    std::vector<std::shared_ptr<TrackEntry>> tracks_;
    float timeScale_ = 1;
    unsigned version_ = 0;
    Event<TrackEntry&> onComplete_;
    Event<TrackEntry&, const AnimationEvent&> onEvent_;
    std::function<void(const AnimationEvent&)> sink_;
    // Reused by every Update: the entries as the step began.
    std::vector<std::shared_ptr<TrackEntry>> stepping_;
};

}  // namespace ge
