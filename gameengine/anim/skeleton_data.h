#pragma once
// A skeletal figure's content: named parts (a sprite each, or none for a
// joint that only carries others) in a tree with a rest pose, and named
// animations that play flip-books of sprites on parts and keys of their
// position, rotation, scale and alpha, with named events at set times.
//
// Read from content/Resources/<path>.skel.xml with
// Resources::Load<SkeletonData>("<path>"); every error names the file and the
// line. Positions and sprite sizes are in the art's pixels: a world figure
// divides them by pixelsPerUnit, a canvas figure takes them as canvas units.
//
//   <skeleton pixelsPerUnit="100">
//     <part name="body" sprite="Textures/Dragon/body"/>
//     <part name="wing" parent="body" sprite="Textures/Dragon/wing"
//           position="-40 20" rotation="10" scale="1 1" alpha="1"/>
//     <animation name="fly" length="0.6">
//       <frames part="body">
//         <frame sprite="Textures/Dragon/body_1" duration="0.1"/>
//         <frame sprite="Textures/Dragon/body_2" duration="0.1"/>
//       </frames>
//       <track part="wing" property="rotation">
//         <key time="0" value="10"/><key time="0.3" value="-20"/><key time="0.6" value="10"/>
//       </track>
//       <event time="0.6" name="end"/>
//     </animation>
//   </skeleton>
//
// Parts draw in the order written; a parent comes before its children. A
// part's pose is its rest values, replaced by the keys of the animations
// that play on it (position "x y", rotation degrees, scale "x y", alpha
// 0..1, linear between keys and level outside them). A flip-book runs its
// frames one after the other from the animation's start and holds the last.
// An animation lasts its `length`, else until its last frame, key or event.
//
// All the sprites of a figure are copied into one texture when it loads, so
// a figure is one mesh with one texture, on a canvas too. Immutable once
// loaded; main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gameengine/anim/animation_clip.h"
#include "gameengine/core/math.h"

namespace ge {

class Texture;

struct SkeletonPart {
    std::string name;
    int parent = -1;  // index of a part before it; -1 for a root
    int sprite = -1;  // index into SkeletonData::regions(); -1 for none
    Vector2 position;
    float rotation = 0;
    Vector2 scale{1, 1};
    float alpha = 1;
};

enum class SkeletonProperty { Position, Rotation, Scale, Alpha };

struct SkeletonKey {
    float time = 0;
    Vector2 value;  // rotation and alpha in x
};

struct SkeletonTrack {
    int part = 0;
    SkeletonProperty property = SkeletonProperty::Position;
    std::vector<SkeletonKey> keys;  // by time, at least one
};

struct SkeletonFrame {
    int sprite = -1;
    float duration = 0;
};

struct SkeletonFlipbook {
    int part = 0;
    std::vector<SkeletonFrame> frames;  // at least one
};

struct SkeletonAnimationData {
    std::string name;
    float duration = 0;
    std::vector<SkeletonFlipbook> flipbooks;
    std::vector<SkeletonTrack> tracks;
    std::vector<AnimationEvent> events;  // by time
};

// Where a sprite sits in the figure's texture.
struct SkeletonRegion {
    std::string path;
    Rect uv;        // in the texture, 0..1, origin bottom-left
    Vector2 size;   // pixels
    Vector2 pivot;  // fractions of the size
};

class SkeletonData {
public:
    // Parses a <skeleton> document; sprites load through Resources. Throws
    // ContentException naming `source` and the line.
    static std::shared_ptr<SkeletonData> Parse(std::string_view xml, const std::string& source);

    const std::string& source() const { return source_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    const std::vector<SkeletonPart>& parts() const { return parts_; }
    const std::vector<SkeletonAnimationData>& animations() const { return animations_; }
    const SkeletonAnimationData* FindAnimation(std::string_view name) const;
    const std::vector<SkeletonRegion>& regions() const { return regions_; }
    // Every sprite of the figure; null for a figure without sprites.
    const std::shared_ptr<Texture>& texture() const { return texture_; }

private:
    friend struct SkeletonReader;
    std::string source_;
    float pixelsPerUnit_ = 100;
    std::vector<SkeletonPart> parts_;
    std::vector<SkeletonAnimationData> animations_;
    std::vector<SkeletonRegion> regions_;
    std::shared_ptr<Texture> texture_;
};

}  // namespace ge
