/*
 * Turns a skeleton document into a SkeletonData in one walk over the root's children, followed by
 * a packing step. SkeletonReader appends parts and animations to the data as it meets them and
 * turns part names into indices at once, so the order of the document matters. Each new sprite
 * path gets an index shared by the data's regions and the reader's own sprite list. After the
 * walk, BuildTexture lays those sprites out in one texture and fills in the regions' uv, which
 * hold nothing useful before that. The first error ends the load.
 */
#include "gameengine/anim/skeleton_data.h"
#include "gameengine/anim/anim_reader.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <pugixml.hpp>

#include "gameengine/assets/resources.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/field.h"
#include "gameengine/core/file_io.h"
#include "gameengine/core/log.h"
#include "gameengine/render/texture.h"

namespace ge {
namespace {

// The figure's texture may not grow past this on either side.
constexpr int kMaxTextureSide = 4096;
// Transparent pixels around each sprite, so filtering does not pull in its
// neighbours.
constexpr int kGutter = 1;

constexpr std::pair<std::string_view, SkeletonProperty> kProperties[] = {
    {"position", SkeletonProperty::Position},
    {"rotation", SkeletonProperty::Rotation},
    {"scale", SkeletonProperty::Scale},
    {"alpha", SkeletonProperty::Alpha},
};

}  // namespace

// Reads skeleton documents; every error names the file and line.
struct SkeletonReader : AnimReader {
    // The base takes its source name from the data, so Parse sets source_ before it makes the
    // reader.
    SkeletonReader(std::string_view text, SkeletonData& data)
        : AnimReader(text, data.source_), data(data) {}

    SkeletonData& data;
    // Sprites as loaded, by region.
    std::vector<std::shared_ptr<Sprite>> sprites;

    // A missing attribute gives the fallback, but one that is present and does not parse as two
    // numbers is an error, so a typing slip does not quietly become the default.
    Vector2 Pair(const pugi::xml_node& n, const char* attr, Vector2 fallback) const {
        auto a = n.attribute(attr);
        if (!a)
            return fallback;
        float f[2];
        int count = 0;
        if (!detail::ParseFloats(a.value(), f, 2, 2, count))
            Fail(n, std::string(attr) + " is not 'x y': '" + a.value() + "'");
        return {f[0], f[1]};
    }
    // Looks at elements only, so text and comments between them pass. An empty allowed name
    // matches no element and so refuses every child element.
    void OnlyElements(const pugi::xml_node& n, std::string_view allowed) const {
        for (auto child : n.children()) {
            if (child.type() == pugi::node_element && child.name() != allowed)
                Fail(child, "unexpected <" + std::string(child.name()) + "> in <" + n.name() + ">");
        }
    }

    // Searches only the parts read so far. A parent must therefore be written before its children,
    // and an animation after the parts it moves. Parts are only appended, so the index stays
    // right.
    int Part(const pugi::xml_node& n, const char* attr) const {
        std::string name = n.attribute(attr).as_string("");
        if (name.empty())
            Fail(n, std::string("<") + n.name() + "> needs " + attr);
        for (size_t i = 0; i < data.parts_.size(); ++i) {
            if (data.parts_[i].name == name)
                return static_cast<int>(i);
        }
        Fail(n, "no part '" + name + "'");
    }

    // Gives one index per distinct path, so a sprite used by a part and by several frames is
    // loaded and packed once.
    int SpriteIndex(const pugi::xml_node& n, std::string_view path) {
        for (size_t i = 0; i < data.regions_.size(); ++i) {
            if (data.regions_[i].path == path)
                return static_cast<int>(i);
        }
        auto sprite = Resources::Load<ge::Sprite>(path);
        if (!sprite)
            Fail(n, "no sprite '" + std::string(path) + "'");
        SkeletonRegion region;
        region.path = std::string(path);
        region.size = {sprite->rect().width, sprite->rect().height};
        region.pivot = sprite->pivot();
        // The two lists grow together. BuildTexture reads regions_[i] and sprites[i] as the same
        // sprite, so neither may gain, lose or reorder an entry alone.
        data.regions_.push_back(std::move(region));
        sprites.push_back(std::move(sprite));
        return static_cast<int>(data.regions_.size()) - 1;
    }

    void ReadPart(const pugi::xml_node& n) {
        SkeletonPart part;
        part.name = n.attribute("name").as_string("");
        if (part.name.empty())
            Fail(n, "<part> needs a name");
        for (const auto& p : data.parts_) {
            if (p.name == part.name)
                Fail(n, "part '" + part.name + "' is defined twice");
        }
        if (n.attribute("parent")) {
            // The part itself is not in the list yet, so naming itself as parent fails like an
            // unknown name. Every parent index is thus lower than its child's, which rules out
            // cycles.
            part.parent = Part(n, "parent");
        }
        // An empty sprite attribute counts as none and leaves the index at -1.
        if (auto s = n.attribute("sprite"); s && *s.value())
            part.sprite = SpriteIndex(n, s.value());
        part.position = Pair(n, "position", {0, 0});
        part.rotation = Number(n, "rotation", 0);
        part.scale = Pair(n, "scale", {1, 1});
        part.alpha = Number(n, "alpha", 1);
        OnlyElements(n, "");
        data.parts_.push_back(std::move(part));
    }

    SkeletonKey Key(const pugi::xml_node& k, SkeletonProperty property) const {
        SkeletonKey key;
        key.time = KeyTime(k);
        const std::string value(KeyValue(k));
        // Both values start at 0 because a rotation or alpha key fills only the first: "10"
        // becomes {10, 0}, while the position "-40 20" becomes {-40, 20}.
        float f[2] = {0, 0};
        int count = 0;
        const bool pair =
            property == SkeletonProperty::Position || property == SkeletonProperty::Scale;
        if (!detail::ParseFloats(value, f, pair ? 2 : 1, pair ? 2 : 1, count))
            Fail(k, std::string("value is not ") + (pair ? "'x y'" : "a number") + ": '" + value +
                        "'");
        key.value = {f[0], f[1]};
        return key;
    }

    void ReadAnimation(const pugi::xml_node& n) {
        SkeletonAnimationData anim;
        anim.name = n.attribute("name").as_string("");
        if (anim.name.empty())
            Fail(n, "<animation> needs a name");
        if (data.FindAnimation(anim.name))
            Fail(n, "animation '" + anim.name + "' is defined twice");
        // Tells a written length of 0, which is an error, from a missing one, which is worked out
        // from the content.
        const bool explicitLength = static_cast<bool>(n.attribute("length"));
        const float length = Number(n, "length", 0);
        if (explicitLength && length <= 0)
            Fail(n, "length must be above 0");
        // Latest end of any flip-book, key or event. Two frames of 0.1 and a last key at 0.6 give
        // 0.6.
        float last = 0;
        for (auto child : n.children()) {
            if (child.type() != pugi::node_element)
                continue;
            std::string_view tag = child.name();
            if (tag == "frames") {
                SkeletonFlipbook book;
                book.part = Part(child, "part");
                float total = 0;
                for (auto f : child.children()) {
                    if (f.type() != pugi::node_element)
                        continue;
                    if (std::string_view(f.name()) != "frame")
                        Fail(f, "unexpected <" + std::string(f.name()) + "> in <frames>");
                    SkeletonFrame frame;
                    std::string path = f.attribute("sprite").as_string("");
                    if (path.empty())
                        Fail(f, "<frame> needs sprite");
                    frame.sprite = SpriteIndex(f, path);
                    frame.duration = Number(f, "duration", 0, true);
                    // With no duration written the fallback is 0 at best, so a frame always has to
                    // state a time above 0.
                    if (frame.duration <= 0)
                        Fail(f, "frame duration must be above 0");
                    total += frame.duration;
                    book.frames.push_back(frame);
                }
                if (book.frames.empty())
                    Fail(child, "<frames> needs at least one <frame>");
                last = std::max(last, total);
                anim.flipbooks.push_back(std::move(book));
            } else if (tag == "track") {
                SkeletonTrack track;
                track.part = Part(child, "part");
                track.property = Property(child, kProperties);
                OnlyElements(child, "key");
                for (auto k : child.children("key"))
                    track.keys.push_back(Key(k, track.property));
                if (track.keys.empty())
                    Fail(child, "a track needs at least one <key>");
                // Keys may be written in any order. Sorting has to come before back() is read
                // below, or that would be the last key written and not the latest.
                SortByTime(track.keys);
                last = std::max(last, track.keys.back().time);
                anim.tracks.push_back(std::move(track));
            } else if (tag == "event") {
                AnimationEvent e = Event(child);
                // An event exactly at the end is allowed: with length 0.6, one at 0.6 passes and
                // one at 0.7 fails. Keys and frames get no such check and may run past a written
                // length.
                if (explicitLength && e.time > length)
                    Fail(child, "event '" + e.name + "' lies after the animation's end");
                last = std::max(last, e.time);
                anim.events.push_back(std::move(e));
            } else {
                Fail(child, "unexpected <" + std::string(tag) + "> in <animation>");
            }
        }
        SortByTime(anim.events);
        anim.duration = explicitLength ? length : last;
        data.animations_.push_back(std::move(anim));
    }

    // Copies each sprite's pixels to its place (top-left corners, gutter
    // included) in a clear surface of the given size.
    static SDL_Surface* Pack(const std::vector<std::shared_ptr<Sprite>>& sprites,
                             const std::vector<std::pair<int, int>>& topLeft, int width,
                             int height) {
        SDL_Surface* to =
            SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
        if (!to)
            throw SystemException(std::string("cannot make a figure's texture: ") + SDL_GetError());
        // Clears everything to transparent, since the copies below leave the gutters and the
        // unused ends of rows untouched.
        SDL_FillRect(to, nullptr, 0);
        SDL_LockSurface(to);
        for (size_t i = 0; i < sprites.size(); ++i) {
            const Sprite& sprite = *sprites[i];
            SDL_Surface* from = sprite.texture()->surface();
            SDL_LockSurface(from);
            const Rect r = sprite.rect();
            const int sx = static_cast<int>(r.x), sw = static_cast<int>(r.width);
            const int sh = static_cast<int>(r.height);
            // Surfaces keep their rows top first; sprite rects start at the bottom.
            const int sTop = from->h - static_cast<int>(r.y) - sh;
            const auto [dx, dy] = topLeft[i];
            for (int row = 0; row < sh; ++row) {
                // Rows are stepped by pitch because a surface may pad them beyond width times 4
                // bytes.
                const auto* src = static_cast<const uint8_t*>(from->pixels) +
                                  static_cast<ptrdiff_t>(sTop + row) * from->pitch + sx * 4;
                auto* dst = static_cast<uint8_t*>(to->pixels) +
                            static_cast<ptrdiff_t>(dy + kGutter + row) * to->pitch +
                            (dx + kGutter) * 4;
                std::memcpy(dst, src, static_cast<size_t>(sw) * 4);
            }
            SDL_UnlockSurface(from);
        }
        SDL_UnlockSurface(to);
        return to;
    }

    // Packs the sprites into rows of one texture, tallest first.
    void BuildTexture(const pugi::xml_node& root) {
        // A figure made only of joints keeps a null texture.
        if (sprites.empty())
            return;
        std::vector<size_t> order(sprites.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Cell sizes count the gutter on both sides: a 30 pixel wide sprite takes 32.
        auto w = [&](size_t i) { return static_cast<int>(data.regions_[i].size.x) + 2 * kGutter; };
        auto h = [&](size_t i) { return static_cast<int>(data.regions_[i].size.y) + 2 * kGutter; };
        // Similar heights end up in the same row, which wastes less space. The stable sort keeps
        // equal heights in load order, so the same document gives the same layout.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return h(a) > h(b); });
        double area = 0;
        int widest = 0;
        for (size_t i : order) {
            area += static_cast<double>(w(i)) * h(i);
            widest = std::max(widest, w(i));
        }
        // Aims at a roughly square texture with a fifth more area than the cells need. Cells of 12
        // x 22 and 32 x 12 cover 648 pixels, which gives 28, so the widest cell raises the width
        // to 32.
        const int width = std::max(widest, static_cast<int>(std::ceil(std::sqrt(area * 1.2))));
        // Rows from the top of the texture down.
        std::vector<std::pair<int, int>> topLeft(sprites.size());
        int x = 0, y = 0, rowHeight = 0;
        for (size_t i : order) {
            // The width is at least the widest cell, so a cell always fits at the start of a row.
            // With the cells above, 12 + 32 passes 32, so the second goes to y 22 and the height
            // becomes 34.
            if (x + w(i) > width) {
                x = 0;
                y += rowHeight;
                rowHeight = 0;
            }
            topLeft[i] = {x, y};
            x += w(i);
            rowHeight = std::max(rowHeight, h(i));
        }
        const int height = y + rowHeight;
        // Checked before any surface is made, so an oversized figure fails without allocating its
        // pixels.
        if (width > kMaxTextureSide || height > kMaxTextureSide)
            Fail(root, "the figure's sprites need " + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels, more than " +
                           std::to_string(kMaxTextureSide) + " on a side");
        for (size_t i = 0; i < sprites.size(); ++i) {
            const Rect r = sprites[i]->rect();
            const auto [dx, dy] = topLeft[i];
            const int sh = static_cast<int>(r.height);
            SkeletonRegion& region = data.regions_[i];
            const float fw = static_cast<float>(width), fh = static_cast<float>(height);
            const float left = static_cast<float>(dx + kGutter);
            // Layout counts from the top but uv from the bottom. In a texture 34 high, a sprite 20
            // high in the cell at y 0 has its bottom at 34 - (0 + 1 + 20) = 13.
            const float bottom = static_cast<float>(height - (dy + kGutter + sh));
            region.uv = {left / fw, bottom / fh, static_cast<float>(r.width) / fw,
                         static_cast<float>(sh) / fh};
        }
        // The packed pixels can be made again from the sprites' own images,
        // so the texture frees them like one read from a file.
        auto pack = [sprites = sprites, topLeft = std::move(topLeft), width, height] {
            // Works only on captured copies, because the reader is gone by the time the texture
            // may call this again. The copied pointers also keep the sprites alive for as long as
            // the closure is.
            return Pack(sprites, topLeft, width, height);
        };
        // The first packing happens here, before the closure is moved into the texture.
        auto texture = std::make_shared<Texture>(pack(), data.source_);
        texture->SetRestore(std::move(pack));
        data.texture_ = std::move(texture);
    }
};

namespace {

// Initialising this constant registers the loader, which passes the file name on as the source for
// error messages.
const bool loaderRegistered = RegisterAnimLoader<SkeletonData>(
    ".skel.xml", [](std::string_view text, const std::string& file, const std::string&) {
        return SkeletonData::Parse(text, file);
    });

}  // namespace

std::shared_ptr<SkeletonData> SkeletonData::Parse(std::string_view xml, const std::string& source) {
    pugi::xml_document doc;
    auto root = ParseXml(doc, xml, source, "skeleton");
    auto data = std::make_shared<SkeletonData>();
    data->source_ = source;
    SkeletonReader r(xml, *data);
    data->pixelsPerUnit_ = r.Number(root, "pixelsPerUnit", 100);
    // Figures divide by this value when they scale their mesh, so zero and negative values stop
    // here.
    if (data->pixelsPerUnit_ <= 0)
        r.Fail(root, "pixelsPerUnit must be above 0");
    for (auto child : root.children()) {
        if (child.type() != pugi::node_element)
            continue;
        std::string_view tag = child.name();
        if (tag == "part")
            r.ReadPart(child);
        else if (tag == "animation")
            r.ReadAnimation(child);
        else
            r.Fail(child, "unexpected <" + std::string(tag) + "> in <skeleton>");
    }
    if (data->parts_.empty())
        r.Fail(root, "a skeleton needs at least one <part>");
    // Runs after the whole walk, because animations can still add sprites and the layout needs
    // every size.
    r.BuildTexture(root);
    return data;
}

// Names are unique because ReadAnimation refuses a repeat. The result points into animations_ and
// is valid only while this data lives; null means no such name.
const SkeletonAnimationData* SkeletonData::FindAnimation(std::string_view name) const {
    for (const auto& a : animations_) {
        if (a.name == name)
            return &a;
    }
    return nullptr;
}

}  // namespace ge
