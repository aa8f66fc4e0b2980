#pragma once
// Clouds drifting from left to right over the map. The area (the cloud
// template's parent, origin at its top centre like the level anchors) is cut
// into slots of 1500 units of height, slot 0 at the bottom; only the slots
// within one viewport height of the view centre hold a cloud object, taken
// from a pool and given back when the slot leaves that reach. A cloud that
// leaves the area on the right comes back on the left at a new height of its
// slot with a new speed of 40 to 59 units a second.
//
// Main thread only; the map view owns it and stops it at the module's unload.

#include <memory>
#include <vector>

#include "framework/data/object_pool.h"
#include "framework/modules/hotfixed_object.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/random.h"
#include "gameengine/core/routine.h"

namespace RareDaros::Quillory::Hall {

class CloudController : public PirnEngine::HotfixedObject {
public:
    static constexpr float kDividerHeight = 1500.0f;
    static constexpr float kOffArea = 250.0f;

    explicit CloudController(ge::Transform* cloud);
    ~CloudController() override;

    // Restarts for a view position (x, view centre, z) and viewport height.
    // Clouds still held from an earlier start go back to the pool first.
    void Start(ge::Vector3 position, float height);
    void OnViewScroll(ge::Vector3 position);
    void Stop();

    int slotCount() const { return static_cast<int>(m_cloudPositions.size()); }
    // The cloud a slot holds, or null; its position.
    ge::Transform* CloudOf(int slot) const;
    ge::Vector3 PositionOf(int slot) const { return m_cloudPositions[static_cast<size_t>(slot)]; }
    float SpeedOf(int slot) const { return m_speeds[static_cast<size_t>(slot)]; }
    bool IsNearView(int slot) const;
    int activeClouds() const { return m_cloudPool->countActive(); }
    // One frame of drift (the routine runs it every frame).
    void Drift(float deltaTime);
    float width() const { return m_width; }

private:
    using Pool = PirnEngine::ObjectPool<ge::Handle<ge::Transform>>;
    ge::Vector3 GetRandomPosition(int index);
    ge::Vector3 GetStartPosition(int index);
    float NewSpeed();
    void Hold(int slot);
    void Give(int slot);
    ge::Vector3 OnWholePixel(ge::Transform& cloud, ge::Vector3 p) const;
    ge::Routine DoMoving();

    float m_width = 0, m_height = 0;
    ge::Handle<ge::Transform> m_cloudSource;
    std::unique_ptr<Pool> m_cloudPool;
    std::vector<ge::Vector3> m_cloudPositions;
    std::vector<std::shared_ptr<ge::Handle<ge::Transform>>> m_clouds;
    std::vector<float> m_speeds;
    ge::RoutineHandle m_movingRoutine;
    ge::Vector3 m_currentViewPosition;
    float m_viewHeight = 0;
    ge::Random random_;
};

}  // namespace RareDaros::Quillory::Hall
