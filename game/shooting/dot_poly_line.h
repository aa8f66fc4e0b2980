#pragma once
// DotPolyLine: the aiming line, a row of small dots 100 units apart that run
// along the aimed path (the emit point, the rebounds, the end) at 200 units
// per second and start again from the launcher when they pass the end. The
// dots show the colour of the loaded bubble. The board drives it through
// IAimLine: points after every aim calculation, Show, Hide, colour.
//
// Dots are copies of the child "LinePoint" of the node the line hangs under
// (the board's bubble container), which stays inactive; they are pooled and
// never destroyed, and only as many as the drawn length needs stay in use:
// ceil(drawn length / 100). A dot given back is parked off the playing area
// at local (0, 2000, 0).
//
// Positions are in the container's space; GetPoint reads the game time and
// the stored segment lengths and allocates nothing. The dot routine runs on
// the framework's host while the line is shown and ends with the line
// (Show without a host throws ge::NullReferenceException). The line holds its nodes by handle; a
// destroyed container leaves every call harmless. Main thread only.

#include <memory>
#include <vector>

#include "game/board/board_views.h"
#include "game/board/object_pool.h"
#include "game/common/tf_object.h"
#include "gameengine/core/random.h"
#include "gameengine/core/routine.h"

namespace RareDaros::Quillory::Game {

class DotPolyLine : public PirnEngine::HotfixedObject, public IAimLine {
public:
    // One dot: its children "Color0" to "Color5" (any may be missing).
    class LineDot : public Common::TfObject {
    public:
        using TfObject::Init;
        void Init(ge::Transform* transform) override;
        // A colour outside 1-5 is replaced by one drawn from `random`; then
        // child i is active exactly when i is the colour.
        void SetColor(int color, ge::Random& random);
        int color() const { return m_color; }

    private:
        std::vector<ge::Handle<ge::GameObject>> m_colors;
        int m_color = 0;
    };
    using LineDotPtr = std::shared_ptr<LineDot>;

    static constexpr float kDivider = 100.0f;
    static constexpr float kSpeed = 200.0f;
    static constexpr float kDefaultStaticLength = 720.0f;
    // Where a dot given back is parked.
    static constexpr ge::Vector3 kParkedPosition{0, 2000, 0};

    // Over `transform` (ge::ArgumentNullException for null); a missing
    // "LinePoint" child is ge::ContentException.
    explicit DotPolyLine(ge::Transform* transform);
    ~DotPolyLine() override;
    DotPolyLine(const DotPolyLine&) = delete;
    DotPolyLine& operator=(const DotPolyLine&) = delete;

    // IAimLine.
    void SetLineColor(int color) override;
    // Fewer than 2 points keep the path and the dots as they are.
    void SetPoints(const std::vector<ge::Vector3>& points) override;
    void Show() override;
    void Hide() override;

    // Where dot `index` is now (the origin without segments or dots).
    ge::Vector3 GetPoint(int index) const;
    void SetStaticLength(float length) { m_staticLength = length; }
    void EnableStaticLength() { m_isStaticLength = true; }
    void DisableStaticLength() { m_isStaticLength = false; }

    const std::vector<LineDotPtr>& dots() const { return m_dots; }
    float lineLength() const { return m_lineLength; }
    float realLength() const { return m_realLength; }
    bool isShow() const { return m_isShow; }
    bool routineRunning() const { return m_updateDotsRoutine.running(); }
    const ObjectPool<LineDotPtr>& pool() const { return m_dotPool; }
    // The draws of dots given a colour outside 1-5.
    ge::Random& random() { return random_; }

private:
    LineDotPtr MakeDot();
    ge::Routine UpdateDots();
    void PlaceDots();

    ge::Handle<ge::Transform> m_transform;
    ge::Handle<ge::GameObject> m_dotSource;
    ObjectPool<LineDotPtr> m_dotPool;
    std::vector<LineDotPtr> m_dots;
    float m_divider = kDivider;
    std::vector<ge::Vector3> m_points;
    int m_color = 0;
    float m_lineLength = 0;
    std::vector<float> m_lengths;
    bool m_isStaticLength = false;
    float m_staticLength = kDefaultStaticLength;
    float m_realLength = 0;
    bool m_isShow = false;
    ge::RoutineHandle m_updateDotsRoutine;
    ge::Random random_;
};

}  // namespace RareDaros::Quillory::Game
