#pragma once
// Particle systems: a renderer component that emits, moves and draws small
// textured quads in its node's sorting place.
//
// Modules (public records, set in code or by a template's fields):
// - main: duration (seconds of one cycle), loop, the start ranges of each
//   particle (lifetime, speed, size, colour), gravityModifier (times 9.81
//   m/s², that is 981 units/s² at the engine's 100 units a metre, down the
//   world's -y), simulationSpace (local: particles move with the node;
//   world: they stay where they were emitted), simulationSpeed,
//   useUnscaledTime, playOnAwake, maxParticles.
// - emission: rateOverTime (particles a second) and bursts (a count at a
//   time of the cycle, repeated `cycles` times `interval` apart).
// - shape, in the node's x-y plane: a point (every direction), a circle of
//   `radius` (from inside it, outwards) or a cone (from a base of `radius`
//   across x, up the node's +y, spread `angle` degrees either way).
// - colorOverLifetime, sizeOverLifetime: multiply the start colour and size
//   over each particle's life (0 at birth, 1 at death), when enabled.
//
// Playing: Play starts a cycle at time 0 (resumes after Pause; does
// nothing while emitting); a system emits until the cycle's end, and loops
// or stops emitting there. It keeps playing while particles live; once
// nothing is emitted or alive any more it is stopped and `onStopped` runs
// (after a non-looping cycle, or after Stop). Stop ends emitting and, with
// `clear`, removes the particles at once; Clear removes them and leaves the
// state. Activating the node (enabling the component) restarts a
// playOnAwake system from the start with no particles; deactivating it
// clears it without a notification.
//
// Time: the frame's animation phase advances every active system by
// deltaTime (unscaled with useUnscaledTime) times simulationSpeed. In a
// step, the live particles age and move first, then the step's emission is
// born at the emitter (so a particle born this frame is drawn where it
// starts). Rate emission carries its fraction from step to step; a time a
// step reaches within 10 µs counts as reached.
//
// Randomness: each system draws from its own ge::Random, seeded at every
// fresh Play from randomSeed, or with useAutoRandomSeed (the default) from
// the runtime's GlobalRandom(), which tests seed.
//
// Cost: one flat array of particles, reserved to maxParticles at Play; a
// frame allocates nothing once warm (a step and the mesh of 200 particles
// take about 5 µs in release). Drawn as one mesh of quads, each a
// rectangle copy when it is screen-aligned. Main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "gameengine/canvas/graphic.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/field.h"
#include "gameengine/core/math.h"
#include "gameengine/core/random.h"
#include "gameengine/render/renderer.h"

namespace ge {

class Sprite;
struct TimeState;

// A value drawn between two ends, both included; equal ends are a constant.
// In templates: "v" or "min max".
struct ParticleRange {
    float min = 0;
    float max = 0;
    ParticleRange() = default;
    ParticleRange(float v) : min(v), max(v) {}  // NOLINT: a constant is a range
    ParticleRange(float lo, float hi) : min(lo), max(hi) {}
    float Draw(Random& rng) const { return min == max ? min : rng.Range(min, max); }
};

// A colour drawn between two colours (each channel apart). In templates: a
// colour ("r g b [a]" or "#rrggbb[aa]"), or two separated by ";".
struct ParticleColorRange {
    Color min = Color::white();
    Color max = Color::white();
    ParticleColorRange() = default;
    ParticleColorRange(Color c) : min(c), max(c) {}  // NOLINT: a constant is a range
    ParticleColorRange(Color lo, Color hi) : min(lo), max(hi) {}
    Color Draw(Random& rng) const;
};

// A value over a particle's life, linear between keys (time 0..1, value) and
// level outside them; without keys it is 1. In templates: "t v; t v; ...".
struct ParticleCurve {
    std::vector<std::pair<float, float>> keys;
    float Evaluate(float t) const;
};

// A colour over a particle's life, linear between keys; without keys it is
// white. In templates: "t colour; t colour; ...".
struct ParticleGradient {
    std::vector<std::pair<float, Color>> keys;
    Color Evaluate(float t) const;
};

// `count` particles at `time` seconds into each cycle, `cycles` times,
// `interval` seconds apart. In templates: "time count [cycles [interval]]".
struct ParticleBurst {
    float time = 0;
    int count = 0;
    int cycles = 1;
    float interval = 0.01f;
};

enum class ParticleSystemSimulationSpace { Local = 0, World = 1 };
enum class ParticleSystemShapeType { Point = 0, Circle = 1, Cone = 2 };

struct ParticleMainModule {
    float duration = 5;
    bool loop = true;
    ParticleRange startLifetime{5};
    ParticleRange startSpeed{5};
    ParticleRange startSize{1};
    ParticleColorRange startColor;
    float gravityModifier = 0;
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    float simulationSpeed = 1;
    bool useUnscaledTime = false;
    bool playOnAwake = true;
    int maxParticles = 1000;
};

struct ParticleEmissionModule {
    bool enabled = true;
    float rateOverTime = 10;
    std::vector<ParticleBurst> bursts;
};

struct ParticleShapeModule {
    bool enabled = true;
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    float radius = 1;
    float angle = 25;  // degrees
};

struct ParticleColorOverLifetimeModule {
    bool enabled = false;
    ParticleGradient color;
};

struct ParticleSizeOverLifetimeModule {
    bool enabled = false;
    ParticleCurve size;
};

// One live particle; positions and velocities in the simulation space.
struct Particle {
    Vector3 position;
    Vector3 velocity;
    float age = 0;
    float lifetime = 1;
    float startSize = 1;
    Color startColor = Color::white();
};

class ParticleSystem : public Renderer {
public:
    ParticleSystem() = default;

    // The modules; changes take effect from the next step (maxParticles at
    // the next Play).
    ParticleMainModule main;
    ParticleEmissionModule emission;
    ParticleShapeModule shape;
    ParticleColorOverLifetimeModule colorOverLifetime;
    ParticleSizeOverLifetimeModule sizeOverLifetime;

    // What each particle shows; null draws plain squares.
    const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> s);
    bool useAutoRandomSeed() const { return useAutoRandomSeed_; }
    void SetUseAutoRandomSeed(bool v) { useAutoRandomSeed_ = v; }
    uint32_t randomSeed() const { return randomSeed_; }
    void SetRandomSeed(uint32_t seed) { randomSeed_ = seed; }

    void Play();
    void Pause();
    void Stop(bool clear = false);
    void Clear();
    // Emits `count` particles now, playing or not.
    void Emit(int count);

    // Played and not yet stopped (emitting, or particles still alive).
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    // Nothing emitting and nothing alive.
    bool isStopped() const { return !playing_ && !paused_ && particles_.empty(); }
    bool isEmitting() const { return playing_ && !paused_ && emitting_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // Seconds into the current cycle.
    float time() const { return static_cast<float>(time_); }
    // Runs when the system stops after playing: its cycle (or Stop) ended
    // emission and the last particle died.
    Event<>& onStopped() { return onStopped_; }

    std::span<const Particle> particles() const { return particles_; }
    // A particle's size and colour now, with the over-lifetime modules.
    float SizeOf(const Particle& p) const;
    Color ColorOf(const Particle& p) const;

    // Advances by dt seconds before simulationSpeed; the animation phase
    // calls this. Public for tests and benchmarks.
    void Advance(float dt);
    // The animation phase's step: dt from the frame's clock.
    void AdvanceFrame(const TimeState& time);

    const VertexHelper* DrawMesh(Texture*& texture, bool& worldSpace) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct ParticleSystemFields;
    void Restart();
    void Simulate(float step);
    void EmitOver(double from, double to);
    void EmitOne();
    void CheckStopped();

    std::shared_ptr<Sprite> sprite_;
    bool useAutoRandomSeed_ = true;
    uint32_t randomSeed_ = 0;

    Random rng_{0};
    std::vector<Particle> particles_;
    bool playing_ = false;
    bool paused_ = false;
    bool emitting_ = false;
    double time_ = 0;
    double rateCarry_ = 0;
    // No step has emitted in this cycle yet: bursts at its start are due.
    bool cycleStart_ = false;
    bool registered_ = false;
    Event<> onStopped_;
    VertexHelper mesh_;
    bool meshDirty_ = true;
};

// ---- template fields (see the record comments for their text forms)

namespace detail {
bool ParseParticleRange(std::string_view text, ParticleRange& out);
bool ParseParticleColorRange(std::string_view text, ParticleColorRange& out);
bool ParseParticleCurve(std::string_view text, ParticleCurve& out);
bool ParseParticleGradient(std::string_view text, ParticleGradient& out);
bool ParseParticleBurst(std::string_view text, ParticleBurst& out);
// Names the field, or the list an <item> belongs to, and what it should be.
[[noreturn]] void ParticleFieldFail(const pugi::xml_node& node, LoadContext& ctx, const char* kind);
}  // namespace detail

#define GE_PARTICLE_TEXT_FIELD(Type, Parse, kind)                                \
    template <>                                                                  \
    struct FieldTraits<Type> {                                                   \
        static void Read(Type& v, const pugi::xml_node& n, LoadContext& ctx) {   \
            if (!detail::Parse(detail::FieldText(n), v))                         \
                detail::ParticleFieldFail(n, ctx, kind);                         \
        }                                                                        \
        static void Copy(const Type& a, Type& b, const CloneContext&) { b = a; } \
    };
GE_PARTICLE_TEXT_FIELD(ParticleRange, ParseParticleRange, "'v' or 'min max'")
GE_PARTICLE_TEXT_FIELD(ParticleColorRange, ParseParticleColorRange,
                       "a colour or two colours apart by ';'")
GE_PARTICLE_TEXT_FIELD(ParticleCurve, ParseParticleCurve, "keys 't v; t v; ...'")
GE_PARTICLE_TEXT_FIELD(ParticleGradient, ParseParticleGradient, "keys 't colour; t colour; ...'")
GE_PARTICLE_TEXT_FIELD(ParticleBurst, ParseParticleBurst, "'time count [cycles [interval]]'")
#undef GE_PARTICLE_TEXT_FIELD

}  // namespace ge
