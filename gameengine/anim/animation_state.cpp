/*
 * Steps skeleton animations on numbered tracks and turns their times into a pose for the figure's
 * parts. Update copies the track list and hands the entries still on their tracks to Advance,
 * which moves the time and reports what it crossed through Fire and Complete. Handlers called
 * there may change the tracks, so Still is checked after them, and a false result stops work on
 * that entry. Apply is separate: it reads the entries' times and leaves them as they are.
 */
#include "gameengine/anim/animation_state.h"

#include <algorithm>
#include <cmath>

#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"

namespace ge {
namespace {

constexpr int kMaxTracks = 64;
constexpr int kMaxPassesPerStep = 64;
// Float frame times fall a hair short of the times they reach.
constexpr double kReachedWithin = 1e-5;

// Stops only what derives from std::exception; anything else thrown by f passes on to the caller.
template <class F>
void Guarded(const char* what, const std::string& name, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string("skeleton animation '") + name + "': " + what + ": " + e.what());
    }
}

// Needs at least one key, sorted by time, and holds the end values outside the keys. With keys of
// x 10 at 1 s and x 20 at 3 s, t = 1.5 gives u = 0.25 and x = 12.5.
Vector2 Sample(const std::vector<SkeletonKey>& keys, float t) {
    if (t <= keys.front().time)
        return keys.front().value;
    if (t >= keys.back().time)
        return keys.back().value;
    // Finds the first key later than t. The two returns above rule out both ends, so next and next
    // - 1 exist. Where two keys share time t, the later one in the list wins.
    auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                 [](float x, const SkeletonKey& k) { return x < k.time; });
    const SkeletonKey& b = *next;
    const SkeletonKey& a = *(next - 1);
    const float span = b.time - a.time;
    const float u = span > 0 ? (t - a.time) / span : 1.0f;
    return {a.value.x + (b.value.x - a.value.x) * u, a.value.y + (b.value.y - a.value.y) * u};
}

}  // namespace

void AnimationState::SetData(std::shared_ptr<SkeletonData> data) {
    if (data == data_)
        return;
    // Entries point into the old data's animations, so they leave the tracks before the data
    // changes. One held elsewhere keeps its own reference to the old figure.
    ClearTracks();
    data_ = std::move(data);
    ++version_;
}

// Both checks throw before anything is changed, so a failed call leaves the track playing what it
// had.
std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, std::string_view name,
                                                         bool loop) {
    if (track < 0 || track >= kMaxTracks)
        throw ArgumentException("AnimationState.SetAnimation: track " + std::to_string(track) +
                                " is not in 0.." + std::to_string(kMaxTracks - 1));
    const SkeletonAnimationData* animation = data_ ? data_->FindAnimation(name) : nullptr;
    if (!animation)
        throw ArgumentException("AnimationState.SetAnimation: no animation '" + std::string(name) +
                                "' in " +
                                (data_ ? data_->source() : std::string("a figure without data")));
    if (tracks_.size() <= static_cast<size_t>(track))
        tracks_.resize(static_cast<size_t>(track) + 1);
    // Tells a step in progress on the old entry to drop its remaining events. Replacing an entry
    // does not complete it.
    if (tracks_[track])
        tracks_[track]->current_ = false;
    tracks_[track] = std::make_shared<TrackEntry>(track, data_, *animation, loop);
    ++version_;
    return tracks_[track];
}

TrackEntry* AnimationState::GetCurrent(int track) const {
    if (track < 0 || static_cast<size_t>(track) >= tracks_.size())
        return nullptr;
    return tracks_[track].get();
}

void AnimationState::ClearTrack(int track) {
    if (track < 0 || static_cast<size_t>(track) >= tracks_.size() || !tracks_[track])
        return;
    tracks_[track]->current_ = false;
    // The slot stays in the list, empty, so the other tracks keep their numbers.
    tracks_[track].reset();
    ++version_;
}

void AnimationState::ClearTracks() {
    for (auto& entry : tracks_) {
        if (entry)
            entry->current_ = false;
    }
    tracks_.clear();
    ++version_;
}

bool AnimationState::Still(const std::shared_ptr<TrackEntry>& entry) const {
    return entry->current_;
}

void AnimationState::Update(float dt) {
    // Finished once-animations hold their pose: nothing moves.
    const bool moving =
        std::any_of(tracks_.begin(), tracks_.end(), [](const auto& e) { return e && !e->done_; });
    if (!moving)
        return;
    ++version_;
    // Handlers may resize tracks_, so the step walks this copy, which also keeps replaced entries
    // alive. An animation set by a handler is not in it and starts moving with the next Update.
    stepping_.assign(tracks_.begin(), tracks_.end());
    for (const auto& entry : stepping_) {
        if (entry && Still(entry))
            Advance(entry, std::max(0.0, static_cast<double>(dt) * timeScale_ * entry->timeScale_));
    }
    stepping_.clear();
}

// Fires the events between from and to. After a step to 0.2, an event at 0.200005 has already
// fired; the next step starts beyond 0.20001, so it does not fire twice. Inclusive lets an event
// exactly at the start through.
bool AnimationState::Fire(const std::shared_ptr<TrackEntry>& entry, double from, double to,
                          bool inclusive) {
    const auto& events = entry->animation_->events;
    const std::string& name = entry->animation_->name;
    for (size_t i = 0; i < events.size(); ++i) {
        const AnimationEvent& e = events[i];
        const bool after = inclusive ? e.time >= from : e.time > from + kReachedWithin;
        if (!after || e.time > to + kReachedWithin)
            continue;
        Guarded("event", name, [&] { entry->onEvent_.Invoke(*entry, e); });
        if (!Still(entry))
            return false;
        Guarded("event", name, [&] { onEvent_.Invoke(*entry, e); });
        if (!Still(entry))
            return false;
        if (sink_) {
            Guarded("event", name, [&] { sink_(e); });
            if (!Still(entry))
                return false;
        }
    }
    return true;
}

bool AnimationState::Complete(const std::shared_ptr<TrackEntry>& entry) {
    const std::string& name = entry->animation_->name;
    Guarded("complete", name, [&] { entry->onComplete_.Invoke(*entry); });
    if (!Still(entry))
        return false;
    Guarded("complete", name, [&] { onComplete_.Invoke(*entry); });
    return Still(entry);
}

bool AnimationState::Advance(const std::shared_ptr<TrackEntry>& entry, double step) {
    TrackEntry& e = *entry;
    if (e.done_)
        return true;
    const double len = e.animation_->duration;
    bool inclusive = e.fresh_;
    e.fresh_ = false;
    double from = e.time_;
    double to = e.time_ + step;
    if (e.loop_ && len > 0) {
        int passes = 0;
        // With length 1, time 0.9 and step 2.3, to is 3.2: three passes complete and the entry
        // ends at 0.2.
        while (to >= len - kReachedWithin) {
            if (++passes > kMaxPassesPerStep) {
                // Passes beyond the cap are skipped without events or completions and are not
                // counted; the time lands where the remainder falls.
                to = std::fmod(to, len);
                break;
            }
            // Set before firing, so handlers that read trackTime see the end of the pass.
            e.time_ = len;
            if (!Fire(entry, from, len, inclusive))
                return false;
            ++e.passes_;
            if (!Complete(entry))
                return false;
            // A pass may end up to the allowance early, which would leave a slightly negative
            // time.
            to = std::max(0.0, to - len);
            from = 0;
            inclusive = true;
        }
        e.time_ = to;
        return Fire(entry, from, to, inclusive);
    }
    // Looping animations of zero length also come here: they complete in their first step and are
    // then done.
    e.time_ = to >= len - kReachedWithin ? len : to;
    if (!Fire(entry, from, e.time_, inclusive))
        return false;
    if (e.time_ < len)
        return true;
    e.done_ = true;
    e.passes_ = 1;
    return Complete(entry);
}

void AnimationState::Apply(std::vector<PartPose>& pose) const {
    if (!data_) {
        pose.clear();
        return;
    }
    // Starting from the rest pose each time returns a part to rest once no track animates it.
    const auto& parts = data_->parts();
    pose.resize(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        const SkeletonPart& p = parts[i];
        pose[i] = {p.sprite, p.position, p.rotation, p.scale, p.alpha};
    }
    for (const auto& entry : tracks_) {
        if (!entry)
            continue;
        const SkeletonAnimationData& anim = *entry->animation_;
        const float t = static_cast<float>(entry->time_);
        for (const SkeletonFlipbook& book : anim.flipbooks) {
            float end = 0;
            // Each book needs at least one frame; past the last one, the last is held. With frames
            // of 0.1 s, t = 0.1 already shows the second.
            int sprite = book.frames.back().sprite;
            for (const SkeletonFrame& f : book.frames) {
                end += f.duration;
                if (t < end - static_cast<float>(kReachedWithin)) {
                    sprite = f.sprite;
                    break;
                }
            }
            pose[book.part].sprite = sprite;
        }
        // Keys hold a Vector2; rotation and alpha take its x.
        for (const SkeletonTrack& track : anim.tracks) {
            const Vector2 v = Sample(track.keys, t);
            PartPose& p = pose[track.part];
            switch (track.property) {
                case SkeletonProperty::Position:
                    p.position = v;
                    break;
                case SkeletonProperty::Rotation:
                    p.rotation = v.x;
                    break;
                case SkeletonProperty::Scale:
                    p.scale = v;
                    break;
                case SkeletonProperty::Alpha:
                    p.alpha = v.x;
                    break;
            }
        }
    }
}

}  // namespace ge
