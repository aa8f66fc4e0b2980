/*
 * Turns XML into animation clips and animator controllers, and samples clip tracks at a given
 * time. The registered loaders and the two Parse methods both go through ClipReader, which checks
 * the input and throws with the file and line at the first mistake. Tracks leave it with at least
 * one key, and both keys and events leave it in time order. KeyAt, SampleValue and AddEvent depend
 * on that order, because they use binary search. Controllers are checked as a whole, so every
 * state they name exists.
 */
#include "gameengine/anim/animation_clip.h"
#include "gameengine/anim/anim_reader.h"
#include "gameengine/core/file_io.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <pugixml.hpp>

#include "gameengine/assets/resources.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/field.h"
#include "gameengine/core/log.h"
#include "gameengine/core/xml.h"

namespace ge {

// Reads clip and controller documents; every error names the file and line.
struct ClipReader : AnimReader {
    using AnimReader::AnimReader;

    // The text must match exactly. A name outside this table is refused by Property, so a new
    // property needs an entry here and a case in Key.
    static constexpr std::pair<std::string_view, ClipProperty> kProperties[] = {
        {"position", ClipProperty::LocalPosition},
        {"anchoredPosition", ClipProperty::AnchoredPosition},
        {"rotation", ClipProperty::LocalRotation},
        {"scale", ClipProperty::LocalScale},
        {"alpha", ClipProperty::Alpha},
        {"sprite", ClipProperty::Sprite},
        {"active", ClipProperty::Active},
    };

    // The property decides how the value text is read, so the same text can be valid on one track
    // and refused on another.
    Keyframe Key(const pugi::xml_node& k, ClipProperty prop) const {
        Keyframe key;
        key.time = KeyTime(k);
        const std::string_view s = KeyValue(k);
        float f[3] = {0, 0, 0};
        int count = 0;
        switch (prop) {
            case ClipProperty::Sprite:
                key.sprite = std::string(s);
                break;
            case ClipProperty::Alpha:
            case ClipProperty::Active:
                // A single number is stored in x. An "active" key is therefore also written as a
                // number.
                if (!detail::ParseFloats(s, f, 1, 1, count))
                    Fail(k, "value is not a number: '" + std::string(s) + "'");
                key.value = Vector3(f[0], 0, 0);
                break;
            case ClipProperty::AnchoredPosition:
                if (!detail::ParseFloats(s, f, 2, 2, count))
                    Fail(k, "value is not 'x y': '" + std::string(s) + "'");
                key.value = Vector3(f[0], f[1], 0);
                break;
            case ClipProperty::LocalScale:
                // Scale defaults z to 1 before sharing the parsing below, since a z of 0 would
                // flatten the object. "2 3" becomes (2, 3, 1) as a scale but (2, 3, 0) as a
                // position.
                f[2] = 1;
                [[fallthrough]];
            case ClipProperty::LocalPosition:
            case ClipProperty::LocalRotation:
                if (!detail::ParseFloats(s, f, 2, 3, count))
                    Fail(k, "value is not 'x y [z]': '" + std::string(s) + "'");
                key.value = Vector3(f[0], f[1], f[2]);
                break;
        }
        return key;
    }

    // Builds a clip from its node, which may be a document root or a <clip> inside a controller
    // state. `fallbackName` is used when the node has no name of its own.
    std::shared_ptr<AnimationClip> Clip(const pugi::xml_node& c, const std::string& fallbackName) {
        std::string name = c.attribute("name").as_string(fallbackName.c_str());
        auto clip = std::make_shared<AnimationClip>(name, 0.0f, Flag(c, "loop", false));
        // Presence is recorded separately because Number returns 0 for an absent length, and a
        // written length of 0 must be refused.
        bool explicitLength = static_cast<bool>(c.attribute("length"));
        float length = Number(c, "length", 0);
        if (explicitLength && length <= 0)
            Fail(c, "length must be above 0");
        // Tracks the latest key or event time, which becomes the length when none is written. Keys
        // up to 0.5 and an event at 0.8 give a length of 0.8.
        float last = 0;
        for (auto child : c.children()) {
            // Comments and stray text are also nodes in the tree, so anything that is not an
            // element is passed over.
            if (child.type() != pugi::node_element)
                continue;
            std::string_view tag = child.name();
            if (tag == "track") {
                ClipTrack track;
                track.path = child.attribute("path").as_string("");
                const std::string prop = child.attribute("property").as_string("");
                track.property = Property(child, kProperties);
                std::string interp = child.attribute("interpolation").as_string("");
                bool stepped = track.property == ClipProperty::Sprite ||
                               track.property == ClipProperty::Active;
                // With no interpolation given, sprite and active tracks step and the others are
                // linear. A position track may ask for "step", but a sprite track that asks for
                // "linear" is refused, since there is nothing between two sprites.
                if (interp == "step" || (interp.empty() && stepped)) {
                    track.interpolation = Interpolation::Step;
                } else if (interp == "linear" || interp.empty()) {
                    if (stepped)
                        Fail(child, "a " + prop + " track can only step");
                    track.interpolation = Interpolation::Linear;
                } else {
                    Fail(child, "unknown interpolation '" + interp + "'");
                }
                for (auto k : child.children()) {
                    if (k.type() != pugi::node_element)
                        continue;
                    if (std::string_view(k.name()) != "key")
                        Fail(k, "unexpected <" + std::string(k.name()) + "> in <track>");
                    track.keys.push_back(Key(k, track.property));
                }
                // Sampling reads the first and last key without a test, so an empty track must not
                // get through.
                if (track.keys.empty())
                    Fail(child, "a track needs at least one <key>");
                // Keys may be written in any order. Sorting has to come before the next line,
                // which takes the last key as the latest.
                SortByTime(track.keys);
                last = std::max(last, track.keys.back().time);
                clip->tracks_.push_back(std::move(track));
            } else if (tag == "event") {
                AnimationEvent e = Event(child);
                last = std::max(last, e.time);
                clip->events_.push_back(std::move(e));
            } else {
                Fail(child, "unexpected <" + std::string(tag) + "> in <clip>");
            }
        }
        // Events are collected in document order and sorted once, which gives AddEvent the order
        // it needs for later insertions.
        SortByTime(clip->events_);
        clip->length_ = explicitLength ? length : last;
        if (explicitLength) {
            for (auto& e : clip->events_) {
                // An event exactly at the end is accepted. Only events are held to a written
                // length; keys may lie beyond it. The error points to the <clip> line.
                if (e.time > length)
                    Fail(c, "event '" + e.name + "' lies after the clip's end");
            }
        }
        return clip;
    }
};

namespace {

// Cuts at the last '/' only and keeps the extension: "ui/pop.anim.xml" gives "pop.anim.xml".
std::string BaseName(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The initialiser registers both loaders before main's work needs them by name; RegisterAnimLoader
// returns true, so the && goes on to the second.
const bool loadersRegistered =
    RegisterAnimLoader<AnimationClip>(
        ".anim.xml",
        [](std::string_view text, const std::string& file, const std::string& path) {
            pugi::xml_document doc;
            auto root = ParseXml(doc, text, file, "clip");
            ClipReader r{text, file};
            return r.Clip(root, BaseName(path));
        }) &&
    RegisterAnimLoader<AnimatorController>(
        ".controller.xml", [](std::string_view text, const std::string& file, const std::string&) {
            return AnimatorController::Parse(text, file);
        });

}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::Parse(std::string_view xml,
                                                    const std::string& source) {
    // The document must outlive `root`, because pugixml nodes are only handles into it.
    pugi::xml_document doc;
    auto root = ParseXml(doc, xml, source, "clip");
    // The reader keeps a view of the text and a reference to the name, so both must last as long
    // as it does. Its errors reach the caller from here, whereas the loader logs them and returns
    // null.
    ClipReader r{xml, source};
    return r.Clip(root, BaseName(source));
}

// Sorts the keys like the reader does, so tracks added in code can be sampled in the same way. The
// clip's length is left as it is.
void AnimationClip::AddTrack(ClipTrack track) {
    if (track.keys.empty())
        throw ArgumentException("a clip track needs at least one key");
    AnimReader::SortByTime(track.keys);
    tracks_.push_back(std::move(track));
}

void AnimationClip::AddEvent(AnimationEvent e) {
    // Finds the first event later than the new one, so an event with an equal time goes after
    // those already there. The time is read before the event is moved.
    auto at = std::upper_bound(events_.begin(), events_.end(), e.time,
                               [](float t, const AnimationEvent& x) { return t < x.time; });
    events_.insert(at, std::move(e));
}

// Needs a track with at least one key. With keys at 0, 0.5 and 1, a time of 0.7 gives the key at
// 0.5, and a time before 0 gives the first. The reference points into the track and lasts only as
// long as its keys.
const Keyframe& AnimationClip::KeyAt(const ClipTrack& track, float time) {
    // The last key at or before `time`, or the first.
    auto it = std::upper_bound(track.keys.begin(), track.keys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    return it == track.keys.begin() ? track.keys.front() : *(it - 1);
}

Vector3 AnimationClip::SampleValue(const ClipTrack& track, float time) {
    const auto& keys = track.keys;
    // These two tests hold the end values outside the track's range. They also ensure that the
    // search below has a key on both sides.
    if (time <= keys.front().time)
        return keys.front().value;
    if (time >= keys.back().time)
        return keys.back().value;
    // When two keys share a time, the later one is the start of the next stretch, which allows a
    // sudden jump in a linear track.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    if (track.interpolation == Interpolation::Step)
        return a.value;
    float span = b.time - a.time;
    // Keys at 1 and 3 with x of 10 and 20, sampled at 1.5, give u = 0.25 and x = 12.5. Rotations
    // are mixed number by number too, so halfway from 350 to 10 is 180.
    float u = span > 0 ? (time - a.time) / span : 1.0f;
    return Vector3::LerpUnclamped(a.value, b.value, u);
}

// Returns null for an unknown name. The pointer leads into states_, so adding a state can
// invalidate it.
const AnimatorStateDef* AnimatorController::Find(std::string_view name) const {
    for (auto& s : states_) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

void AnimatorController::AddState(AnimatorStateDef s) {
    if (Find(s.name))
        throw ArgumentException("animator state '" + s.name + "' is defined twice");
    // The first state added becomes the default, as in a document without a "default" attribute.
    if (defaultState_.empty())
        defaultState_ = s.name;
    states_.push_back(std::move(s));
}

std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string_view xml,
                                                              const std::string& source) {
    pugi::xml_document doc;
    auto root = ParseXml(doc, xml, source, "controller");
    ClipReader r{xml, source};
    auto ctl = std::make_shared<AnimatorController>();
    for (auto st : root.children()) {
        if (st.type() != pugi::node_element)
            continue;
        if (std::string_view(st.name()) != "state")
            r.Fail(st, "unexpected <" + std::string(st.name()) + "> in <controller>");
        AnimatorStateDef def;
        def.name = st.attribute("name").as_string("");
        if (def.name.empty())
            r.Fail(st, "<state> needs a name");
        // Checked here and not through AddState, so the error can name the line of the second
        // definition.
        if (ctl->Find(def.name))
            r.Fail(st, "state '" + def.name + "' is defined twice");
        def.speed = r.Number(st, "speed", 1);
        def.next = st.attribute("next").as_string("");
        auto inlineClip = st.child("clip");
        if (auto path = st.attribute("clip")) {
            if (inlineClip)
                r.Fail(st, "state '" + def.name + "' has both a clip path and a <clip>");
            // A clip that is missing or was refused by its own loader comes back as null, and the
            // whole controller is then refused.
            def.clip = Resources::Load<AnimationClip>(path.value());
            if (!def.clip)
                r.Fail(st, "state '" + def.name + "': no clip '" + path.value() + "'");
        } else if (inlineClip) {
            // An inline clip without a name takes the state's name.
            def.clip = r.Clip(inlineClip, def.name);
        } else {
            r.Fail(st, "state '" + def.name + "' has no clip");
        }
        ctl->states_.push_back(std::move(def));
    }
    if (ctl->states_.empty())
        r.Fail(root, "a controller needs at least one <state>");
    // The check for an empty list has to come first, because the fallback reads the first state.
    ctl->defaultState_ = root.attribute("default").as_string(ctl->states_.front().name.c_str());
    if (!ctl->Find(ctl->defaultState_))
        r.Fail(root, "default state '" + ctl->defaultState_ + "' is not defined");
    // Done after all states are read, so "open" may go on to an "idle" that is written further
    // down. An empty `next` names no follower and passes.
    for (auto& s : ctl->states_) {
        if (!s.next.empty() && !ctl->Find(s.next))
            r.Fail(root, "state '" + s.name + "' goes on to undefined state '" + s.next + "'");
    }
    return ctl;
}

}  // namespace ge
