/*
 * Reads particle settings from template text, registers them as fields and runs the systems.
 * Advance first ages and moves the live particles in Simulate, then cuts the elapsed time at cycle
 * ends and hands each piece to EmitOver, whose births go through Emit to EmitOne; last,
 * CheckStopped sees whether the system has ended. Changes to the particle array or the sprite set
 * meshDirty_, and DrawMesh rebuilds its quads only when that flag is set. OnEnable and OnDisable
 * join and leave the animation phase, which drives the frames, and both empty the system.
 */
#include "gameengine/anim/particle_system.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gameengine/anim/animation_phase.h"
#include "gameengine/assets/properties.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/log.h"
#include "gameengine/render/resource_fields.h"
#include "gameengine/render/texture.h"

namespace ge {
namespace {

// 9.81 m/s² at the engine's 100 units a metre.
constexpr float kGravity = 981.0f;
// See the header: a time a step reaches within this counts as reached.
constexpr double kReachedWithin = 1e-5;
// A frame of a runaway loop (a huge step on a tiny cycle) plays at most this
// many cycles.
constexpr int kMaxCyclesPerStep = 64;

// The casts matter: std::isspace is undefined for negative values, which a plain char of UTF-8
// text can hold.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Splits "a; b; c" into its trimmed parts; false for an empty part.
bool SplitKeys(std::string_view text, std::vector<std::string_view>& parts) {
    parts.clear();
    text = Trim(text);
    if (text.empty())
        return false;
    // Each round takes the text up to the next semicolon. A trailing one leaves an empty last
    // part, so "a; b;" is refused as a whole.
    while (true) {
        const size_t semi = text.find(';');
        std::string_view part = Trim(text.substr(0, semi));
        if (part.empty())
            return false;
        parts.push_back(part);
        if (semi == std::string_view::npos)
            return true;
        text.remove_prefix(semi + 1);
    }
}

// "t rest": the leading number and what follows it.
bool SplitTime(std::string_view part, float& t, std::string_view& rest) {
    // The time ends at the first whitespace and the rest is passed on unread: "0.5 1 0 0" gives
    // 0.5 and "1 0 0". A lone "0.5" gives an empty rest, which is left to the value's parser.
    size_t end = 0;
    while (end < part.size() && !std::isspace(static_cast<unsigned char>(part[end])))
        ++end;
    double v;
    if (!detail::ParseFloat(part.substr(0, end), v))
        return false;
    t = static_cast<float>(v);
    rest = Trim(part.substr(end));
    return true;
}

// Needs keys in ascending time; the parsers sort them, code that fills them must do so itself.
// With keys (0, 1) and (0.5, 3), t = 0.25 is halfway and gives 2. Of two keys at one time the
// first holds at that very time and the last just after it, which makes a jump.
template <class V, class Lerp>
V EvaluateKeys(const std::vector<std::pair<float, V>>& keys, float t, V none, Lerp lerp) {
    if (keys.empty())
        return none;
    if (t <= keys.front().first)
        return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].first) {
            const auto& [t0, v0] = keys[i - 1];
            const auto& [t1, v1] = keys[i];
            const float span = t1 - t0;
            // Here t is past t0 and not past t1, so the fraction is above 0 and at most 1.
            return lerp(v0, v1, span > 0 ? (t - t0) / span : 1.0f);
        }
    }
    return keys.back().second;
}

// The sort must be stable: keys at the same time keep their written order, so "0.5 1; 0.5 0" jumps
// from 1 down to 0 and not the other way.
template <class V>
void SortKeys(std::vector<std::pair<float, V>>& keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

Color Times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

// ---- records

Color ParticleColorRange::Draw(Random& rng) const {
    // A constant takes no number from rng, so turning a constant into a range shifts the later
    // draws of a seeded system.
    if (min == max)
        return min;
    // Braces evaluate from left to right, which fixes the order of the draws as r, g, b, a; as
    // function arguments their order would be unspecified.
    return {rng.Range(min.r, max.r), rng.Range(min.g, max.g), rng.Range(min.b, max.b),
            rng.Range(min.a, max.a)};
}

float ParticleCurve::Evaluate(float t) const {
    return EvaluateKeys(keys, t, 1.0f, [](float a, float b, float u) { return a + (b - a) * u; });
}

Color ParticleGradient::Evaluate(float t) const {
    return EvaluateKeys(keys, t, Color::white(), [](Color a, Color b, float u) {
        return Color(a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u,
                     a.a + (b.a - a.a) * u);
    });
}

namespace detail {

bool ParseParticleRange(std::string_view text, ParticleRange& out) {
    float f[2];
    int count = 0;
    if (!ParseFloats(text, f, 1, 2, count))
        return false;
    out = count == 1 ? ParticleRange(f[0]) : ParticleRange(f[0], f[1]);
    return true;
}

bool ParseParticleColorRange(std::string_view text, ParticleColorRange& out) {
    std::vector<std::string_view> parts;
    if (!SplitKeys(text, parts) || parts.size() > 2)
        return false;
    Color a, b;
    if (!ParseColor(parts[0], a))
        return false;
    // A single colour serves as both ends, which makes the range a constant.
    b = a;
    if (parts.size() == 2 && !ParseColor(parts[1], b))
        return false;
    out = ParticleColorRange(a, b);
    return true;
}

bool ParseParticleCurve(std::string_view text, ParticleCurve& out) {
    std::vector<std::string_view> parts;
    if (!SplitKeys(text, parts))
        return false;
    // Built aside and moved into `out` only at the end, so a bad key halfway leaves the old curve
    // untouched.
    ParticleCurve curve;
    for (std::string_view part : parts) {
        float t = 0;
        std::string_view rest;
        double v;
        if (!SplitTime(part, t, rest) || !ParseFloat(rest, v))
            return false;
        curve.keys.emplace_back(t, static_cast<float>(v));
    }
    SortKeys(curve.keys);
    out = std::move(curve);
    return true;
}

bool ParseParticleGradient(std::string_view text, ParticleGradient& out) {
    std::vector<std::string_view> parts;
    if (!SplitKeys(text, parts))
        return false;
    ParticleGradient gradient;
    for (std::string_view part : parts) {
        float t = 0;
        std::string_view rest;
        Color c;
        if (!SplitTime(part, t, rest) || !ParseColor(rest, c))
            return false;
        gradient.keys.emplace_back(t, c);
    }
    SortKeys(gradient.keys);
    out = std::move(gradient);
    return true;
}

bool ParseParticleBurst(std::string_view text, ParticleBurst& out) {
    // The last two slots start with the defaults for parts left out: "0.5 10" means ten particles
    // at 0.5 s, once.
    float f[4] = {0, 0, 1, 0.01f};
    int count = 0;
    if (!ParseFloats(text, f, 2, 4, count))
        return false;
    // Count and cycles arrive as floats, so they must be whole before the casts below: "0 2.5" is
    // refused. A count of 0 passes, while cycles must be at least 1.
    if (f[1] < 0 || f[1] != std::floor(f[1]) || f[2] < 1 || f[2] != std::floor(f[2]) || f[3] < 0)
        return false;
    out = {f[0], static_cast<int>(f[1]), static_cast<int>(f[2]), f[3]};
    return true;
}

// A list's <item> has no name attribute, so the message names its parent instead, as in: field
// 'bursts' has an item that is not 'time count [cycles [interval]]': '0 x'.
void ParticleFieldFail(const pugi::xml_node& node, LoadContext& ctx, const char* kind) {
    const bool item = !node.attribute("name") && std::string_view(node.name()) == "item";
    const pugi::xml_node named = item ? node.parent() : node;
    ctx.Fail(std::string("field '") + named.attribute("name").value() + "'" +
             (item ? " has an item that" : "") + " is not " + kind + ": '" +
             std::string(FieldText(node)) + "'");
}

}  // namespace detail

// ---- registration

struct ParticleSystemFields {
    static const bool registered;
};
// Initialising this constant is what runs the registrations. The lambda belongs to a struct that
// ParticleSystem befriends, so it may name private members such as randomSeed_.
const bool ParticleSystemFields::registered = [] {
    GE_REGISTER(ParticleMainModule, "ge.ParticleSystem.MainModule")
        .Field("duration", &ParticleMainModule::duration)
        .Field("loop", &ParticleMainModule::loop)
        .Field("startLifetime", &ParticleMainModule::startLifetime)
        .Field("startSpeed", &ParticleMainModule::startSpeed)
        .Field("startSize", &ParticleMainModule::startSize)
        .Field("startColor", &ParticleMainModule::startColor)
        .Field("gravityModifier", &ParticleMainModule::gravityModifier)
        .Field("simulationSpace", &ParticleMainModule::simulationSpace)
        .Field("simulationSpeed", &ParticleMainModule::simulationSpeed)
        .Field("useUnscaledTime", &ParticleMainModule::useUnscaledTime)
        .Field("playOnAwake", &ParticleMainModule::playOnAwake)
        .Field("maxParticles", &ParticleMainModule::maxParticles);
    GE_REGISTER(ParticleEmissionModule, "ge.ParticleSystem.EmissionModule")
        .Field("enabled", &ParticleEmissionModule::enabled)
        .Field("rateOverTime", &ParticleEmissionModule::rateOverTime)
        .Field("bursts", &ParticleEmissionModule::bursts);
    GE_REGISTER(ParticleShapeModule, "ge.ParticleSystem.ShapeModule")
        .Field("enabled", &ParticleShapeModule::enabled)
        .Field("shapeType", &ParticleShapeModule::shapeType)
        .Field("radius", &ParticleShapeModule::radius)
        .Field("angle", &ParticleShapeModule::angle);
    GE_REGISTER(ParticleColorOverLifetimeModule, "ge.ParticleSystem.ColorOverLifetimeModule")
        .Field("enabled", &ParticleColorOverLifetimeModule::enabled)
        .Field("color", &ParticleColorOverLifetimeModule::color);
    GE_REGISTER(ParticleSizeOverLifetimeModule, "ge.ParticleSystem.SizeOverLifetimeModule")
        .Field("enabled", &ParticleSizeOverLifetimeModule::enabled)
        .Field("size", &ParticleSizeOverLifetimeModule::size);

    using P = ParticleSystem;
    GE_PROPERTIES(P, "ge.ParticleSystem")
        .Base<Renderer>()
        .Field(MakeField<P>("main", &P::main))
        .Field(MakeField<P>("emission", &P::emission))
        .Field(MakeField<P>("shape", &P::shape))
        .Field(MakeField<P>("colorOverLifetime", &P::colorOverLifetime))
        .Field(MakeField<P>("sizeOverLifetime", &P::sizeOverLifetime))
        .Field(AssetField<P>("sprite", &ResolveSprite, &P::sprite, &P::SetSprite))
        .Field(MakeField<P>("useAutoRandomSeed", &P::useAutoRandomSeed_))
        .Field(MakeField<P>("randomSeed", &P::randomSeed_));
    return true;
}();

// ---- playing

void ParticleSystem::SetSprite(std::shared_ptr<Sprite> s) {
    sprite_ = std::move(s);
    // The sprite's uv is written into the vertices, so the old mesh does not fit a new sprite.
    meshDirty_ = true;
}

void ParticleSystem::OnEnable() {
    // The flag keeps one Add to one Remove, so the phase does not hold this system twice.
    if (!registered_) {
        AnimationPhase<ParticleSystem>::Add(runtime(), this);
        registered_ = true;
    }
    particles_.clear();
    meshDirty_ = true;
    playing_ = paused_ = emitting_ = false;
    if (main.playOnAwake)
        Restart();
}

void ParticleSystem::OnDisable() {
    if (registered_) {
        AnimationPhase<ParticleSystem>::Remove(runtime(), this);
        registered_ = false;
    }
    particles_.clear();
    meshDirty_ = true;
    // Set directly and not through Stop, whose CheckStopped would run onStopped.
    playing_ = paused_ = emitting_ = false;
}

// Starts a new cycle but leaves particles_ alone: those still alive from an earlier run live on
// beside the new ones.
void ParticleSystem::Restart() {
    playing_ = true;
    paused_ = false;
    emitting_ = true;
    time_ = 0;
    rateCarry_ = 0;
    cycleStart_ = true;
    // Reseeding at each restart makes a system with a fixed seed repeat the same draws, given the
    // same steps and settings.
    rng_.InitState(useAutoRandomSeed_ ? GlobalRandom().NextUInt() : randomSeed_);
    // A negative limit becomes 0 first; cast straight to size_t it would ask for a huge
    // reservation.
    particles_.reserve(static_cast<size_t>(std::max(0, main.maxParticles)));
}

// Resuming keeps the time, the carried fraction and the random sequence. A system that has stopped
// emitting but still has live particles begins a new cycle; if it was paused in that state, the
// first Play only resumes it.
void ParticleSystem::Play() {
    if (paused_) {
        paused_ = false;
        return;
    }
    if (!playing_ || !emitting_)
        Restart();
}

void ParticleSystem::Pause() {
    if (playing_)
        paused_ = true;
}

// The flags must fall before Clear, whose own CheckStopped then already ends the system. The call
// below finds playing_ false in that case, so onStopped runs once.
void ParticleSystem::Stop(bool clear) {
    paused_ = false;
    emitting_ = false;
    if (clear)
        Clear();
    CheckStopped();
}

// While the system emits this only removes particles. If emission is already over, it also ends
// the system and runs onStopped, unless paused.
void ParticleSystem::Clear() {
    particles_.clear();
    meshDirty_ = true;
    CheckStopped();
}

void ParticleSystem::CheckStopped() {
    if (!playing_ || paused_ || emitting_ || !particles_.empty())
        return;
    // Cleared before the handlers run, so that a handler may call Play to start again, and a Stop
    // from inside one does not notify a second time.
    playing_ = false;
    try {
        onStopped_.Invoke();
    } catch (const std::exception& e) {
        Log::Error("ParticleSystem on '" + name() + "': onStopped: " + e.what());
    }
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i)
        EmitOne();
}

void ParticleSystem::EmitOne() {
    // Births past the limit are dropped without notice: Emit(50) with 980 of 1000 alive adds 20.
    if (particles_.size() >= static_cast<size_t>(std::max(0, main.maxParticles)))
        return;
    Vector3 position;
    Vector3 direction{0, 1, 0};
    if (shape.enabled) {
        // The order of draws is part of what a fixed seed means: the turn, the shape's own draw,
        // then lifetime, speed, size and colour. Reordering them changes how seeded effects look.
        const float turn = rng_.Range(0.0f, 2 * Mathf::PI);
        switch (shape.shapeType) {
            case ParticleSystemShapeType::Point:
                direction = {std::cos(turn), std::sin(turn), 0};
                break;
            case ParticleSystemShapeType::Circle: {
                direction = {std::cos(turn), std::sin(turn), 0};
                // The square root spreads births evenly over the disc's area.
                position = direction * (shape.radius * std::sqrt(rng_.value()));
                break;
            }
            case ParticleSystemShapeType::Cone: {
                // One draw sets both the place on the base and the lean, so the paths fan out
                // without crossing. With radius 10 and angle 25, across = 0.5 starts at x = 5 and
                // leans 12.5 degrees towards +x.
                const float across = rng_.Range(-1.0f, 1.0f);
                const float tilt = across * shape.angle * Mathf::Deg2Rad;
                position = {across * shape.radius, 0, 0};
                direction = {std::sin(tilt), std::cos(tilt), 0};
                break;
            }
        }
    }
    Particle p;
    // The floor keeps age / lifetime in SizeOf and ColorOf from dividing by zero.
    p.lifetime = std::max(1e-4f, main.startLifetime.Draw(rng_));
    const float speed = main.startSpeed.Draw(rng_);
    p.startSize = main.startSize.Draw(rng_);
    p.startColor = main.startColor.Draw(rng_);
    // World particles are converted once, at birth, so later moves of the node do not carry them
    // along. Local ones stay in node space, and DrawMesh reports which space applies.
    if (main.simulationSpace == ParticleSystemSimulationSpace::World) {
        p.position = transform()->TransformPoint(position);
        p.velocity = transform()->TransformDirection(direction) * speed;
    } else {
        p.position = position;
        p.velocity = direction * speed;
    }
    particles_.push_back(p);
    meshDirty_ = true;
}

void ParticleSystem::AdvanceFrame(const TimeState& t) {
    Advance(main.useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
}

void ParticleSystem::Advance(float dt) {
    // Pausing also freezes particles that came from Emit.
    if (paused_)
        return;
    // A negative speed or dt gives a step of 0, so time never runs backwards.
    const float step = std::max(0.0f, dt * main.simulationSpeed);
    // Particles of Emit live out their lives whether the system plays or not.
    Simulate(step);
    if (playing_ && emitting_) {
        const double duration = std::max(1e-3f, main.duration);
        double from = time_;
        double to = time_ + step;
        // Each round plays one cycle's share. With a duration of 5, time_ at 4.9 and a step of
        // 0.3, a loop emits over 4.9 to 5, then over 0 to 0.2, and ends with time_ at 0.2. When
        // the cap is hit, the rest of the step is dropped and time_ stays 0.
        for (int cycles = 0; emitting_ && cycles < kMaxCyclesPerStep; ++cycles) {
            if (to < duration - kReachedWithin) {
                EmitOver(from, to);
                time_ = to;
                break;
            }
            EmitOver(from, duration);
            if (!main.loop) {
                time_ = duration;
                emitting_ = false;
                break;
            }
            // A step may count as reaching the end while up to 10 µs short of it, which would make
            // this negative. The next round then runs from 0 to 0 and still fires the bursts at
            // the new cycle's start.
            to = std::max(0.0, to - duration);
            from = 0;
            time_ = 0;
            cycleStart_ = true;
        }
    }
    CheckStopped();
}

void ParticleSystem::EmitOver(double from, double to) {
    // Returning before the rate is added means no backlog builds up while emission is off.
    if (!emission.enabled) {
        cycleStart_ = false;
        return;
    }
    // Bursts at the very start of a cycle belong to the step that begins it;
    // a later step fired what lay within the allowance past its end.
    const bool fromStart = cycleStart_;
    cycleStart_ = false;
    for (const ParticleBurst& b : emission.bursts) {
        for (int c = 0; c < b.cycles; ++c) {
            const double at = b.time + static_cast<double>(c) * b.interval;
            // Later steps cover (from, to], both ends shifted by the allowance, so neighbouring
            // steps meet without a gap or an overlap. A step ending at 0.999995 fires a burst due
            // at 1; the next one wants times above 1.000005 and does not repeat it. The first step
            // of a cycle takes its start as well, or a burst at 0 would be lost.
            const bool after = fromStart ? at >= from : at > from + kReachedWithin;
            if (after && at <= to + kReachedWithin)
                Emit(b.count);
        }
    }
    rateCarry_ += std::max(0.0f, emission.rateOverTime) * (to - from);
    // At 10 a second, steps of 0.16 s add 1.6 each: one is born and 0.6 carried, then 2.2 gives
    // two and leaves 0.2. The small addend lets a sum just short of a whole number count; the
    // carry then dips slightly below zero, which evens it out later.
    const int born = static_cast<int>(rateCarry_ + 1e-4);
    rateCarry_ -= born;
    Emit(born);
}

void ParticleSystem::Simulate(float step) {
    if (particles_.empty() || step <= 0)
        return;
    Vector3 gravity{0, -kGravity * main.gravityModifier, 0};
    // Local velocities are in the node's axes, so the world's downward pull is turned into them.
    // It is done anew each step, so particles keep falling down the world while the node rotates.
    if (main.simulationSpace == ParticleSystemSimulationSpace::Local && gravity.y != 0)
        gravity = transform()->InverseTransformVector(gravity);
    // In place, keeping birth order (the draw order) without moving memory.
    size_t kept = 0;
    // Survivors move down over the dead: with B dead, A B C becomes A C. As kept never passes i,
    // no particle is overwritten before it is read.
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += step;
        if (p.age >= p.lifetime - static_cast<float>(kReachedWithin))
            continue;
        p.velocity = p.velocity + gravity * step;
        // Uses the velocity just updated: from rest, with gravity 981 and a step of 0.1, it
        // becomes -98.1 and the particle moves -9.81 in this same step.
        p.position = p.position + p.velocity * step;
        particles_[kept++] = p;
    }
    particles_.resize(kept);
    meshDirty_ = true;
}

float ParticleSystem::SizeOf(const Particle& p) const {
    const float life = p.age / p.lifetime;
    return p.startSize * (sizeOverLifetime.enabled ? sizeOverLifetime.size.Evaluate(life) : 1.0f);
}

Color ParticleSystem::ColorOf(const Particle& p) const {
    if (!colorOverLifetime.enabled)
        return p.startColor;
    // Alpha is multiplied too, so a gradient that ends at alpha 0 fades out particles of any start
    // colour.
    return Times(p.startColor, colorOverLifetime.color.Evaluate(p.age / p.lifetime));
}

// The returned mesh belongs to the system and is refilled in place at the next rebuild. With no
// particles the result is null and neither output is written.
const VertexHelper* ParticleSystem::DrawMesh(Texture*& texture, bool& worldSpace) {
    if (particles_.empty())
        return nullptr;
    // Set ahead of the early return below, since the caller needs both outputs even when the mesh
    // is reused.
    texture = sprite_ ? sprite_->texture().get() : nullptr;
    worldSpace = main.simulationSpace == ParticleSystemSimulationSpace::World;
    if (!meshDirty_)
        return &mesh_;
    meshDirty_ = false;
    mesh_.Clear();
    const Rect uv = sprite_ ? sprite_->uv() : Rect{0, 0, 1, 1};
    // Quads in the draw list's own corner order: a screen-aligned one goes
    // out as a rectangle copy at its drawn size, which the software renderer
    // does about three times faster than the same quads batched as triangles
    // (200 quads of 14 px: 0.45 ms against 1.25 ms).
    for (const Particle& p : particles_) {
        // Half the size, as the quad is centred on the particle: size 14 reaches 7 units each way.
        const float h = SizeOf(p) / 2;
        const Color c = ColorOf(p);
        const Vector3& o = p.position;
        const UIVertex quad[4] = {{{o.x - h, o.y - h, o.z}, c, {uv.xMin(), uv.yMin()}},
                                  {{o.x - h, o.y + h, o.z}, c, {uv.xMin(), uv.yMax()}},
                                  {{o.x + h, o.y + h, o.z}, c, {uv.xMax(), uv.yMax()}},
                                  {{o.x + h, o.y - h, o.z}, c, {uv.xMax(), uv.yMin()}}};
        mesh_.AddUIVertexQuad(quad);
    }
    return &mesh_;
}

}  // namespace ge
