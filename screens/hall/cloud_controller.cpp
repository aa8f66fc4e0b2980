/*
 * Keeps one drifting position and speed for each slot of the map's height and lends a pooled cloud
 * object to the slots near the view. Start and OnViewScroll decide from the view position which
 * slots hold an object, through Hold and Give, while the DoMoving routine calls Drift once a frame
 * to move every slot. The position, cloud and speed vectors share one index and one length, fixed
 * in the constructor. Start must come before any drifting is seen, and it may follow Stop or
 * another Start.
 */
#include "screens/hall/cloud_controller.h"

#include <cmath>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/graphic.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/api.h"
#include "gameengine/core/instantiate.h"

namespace RareDaros::Quillory::Hall {

CloudController::CloudController(ge::Transform* cloud) : m_cloudSource(cloud) {
    ge::Handle<ge::Transform> source(cloud);
    // The factory copies the template next to it, under the same parent, and sets its local
    // position and scale again. The other callback hides a cloud, testing the handle first because
    // the object behind it may be gone.
    m_cloudPool = std::make_unique<Pool>(
        [source] {
            ge::GameObject* copy = ge::Instantiate(source->gameObject(), source->parent());
            copy->transform()->SetLocalPosition(source->localPosition());
            copy->transform()->SetLocalScale(source->localScale());
            return std::make_shared<ge::Handle<ge::Transform>>(copy->transform());
        },
        [](const Pool::Item& cloudItem) {
            if (*cloudItem)
                (*cloudItem)->gameObject()->SetActive(false);
        });
    // The template is just a source for copies and is not shown itself; Hold activates each cloud
    // it takes.
    cloud->gameObject()->SetActive(false);
    if (auto* area = dynamic_cast<ge::RectTransform*>(cloud->parent())) {
        m_width = area->rect().width;
        m_height = area->rect().height;
    }
    // The division is cut to whole slots: a height of 4000 gives 2, and the top 1000 units get no
    // cloud. A parent without a RectTransform leaves the height at 0, so there are no slots and
    // the loops do nothing.
    const int slots = static_cast<int>(m_height / kDividerHeight);
    m_cloudPositions.assign(static_cast<size_t>(slots), ge::Vector3{});
    m_clouds.assign(static_cast<size_t>(slots), nullptr);
    m_speeds.assign(static_cast<size_t>(slots), 0.0f);
}

CloudController::~CloudController() {
    StopCoroutine(m_movingRoutine);
}

float CloudController::NewSpeed() {
    return 50.0f + static_cast<float>(random_.Range(-10, 10));
}

ge::Vector3 CloudController::GetRandomPosition(int index) {
    // With the origin at the top, the bottom lies at -m_height. For a height of 3000, slot 1 gets
    // a y from -1500 to -200, the last 200 units of the slot staying free.
    return {random_.Range(-m_width / 2, m_width / 2),
            random_.Range(0.0f, kDividerHeight - 200) + kDividerHeight * index - m_height, 0};
}

ge::Vector3 CloudController::GetStartPosition(int index) {
    // Starts 250 units beyond the left edge, out of sight, and uses the full height of the slot.
    return {-m_width / 2 - kOffArea,
            random_.Range(0.0f, kDividerHeight) + kDividerHeight * index - m_height, 0};
}

bool CloudController::IsNearView(int slot) const {
    const float y = m_cloudPositions[static_cast<size_t>(slot)].y;
    // Both bounds count as near: a cloud exactly one viewport height away still holds its object.
    return !(y > m_currentViewPosition.y + m_viewHeight) &&
           !(y < m_currentViewPosition.y - m_viewHeight);
}

ge::Transform* CloudController::CloudOf(int slot) const {
    const auto& held = m_clouds[static_cast<size_t>(slot)];
    return held ? held->get() : nullptr;
}

void CloudController::Hold(int slot) {
    // The slot must have been given back or be empty. Start calls Give first and OnViewScroll
    // tests CloudOf.
    auto cloudItem = m_cloudPool->Get();
    (*cloudItem)->gameObject()->SetActive(true);
    (*cloudItem)->SetLocalPosition(m_cloudPositions[static_cast<size_t>(slot)]);
    m_clouds[static_cast<size_t>(slot)] = cloudItem;
}

void CloudController::Give(int slot) {
    auto& held = m_clouds[static_cast<size_t>(slot)];
    if (!held)
        return;
    m_cloudPool->Release(held);
    held = nullptr;
}

void CloudController::Start(ge::Vector3 position, float height) {
    m_currentViewPosition = position;
    m_viewHeight = height;
    // A routine left running beside the new one would move every cloud twice a frame.
    StopCoroutine(m_movingRoutine);
    for (int i = 0; i < slotCount(); ++i) {
        // A cloud held from an earlier placement would stay on screen, still
        // and never given back.
        Give(i);
        m_speeds[static_cast<size_t>(i)] = NewSpeed();
        m_cloudPositions[static_cast<size_t>(i)] = GetRandomPosition(i);
        if (IsNearView(i))
            Hold(i);
    }
    m_movingRoutine = StartCoroutine(DoMoving());
}

void CloudController::OnViewScroll(ge::Vector3 position) {
    m_currentViewPosition = position;
    for (int i = 0; i < slotCount(); ++i) {
        const bool near = IsNearView(i);
        if (near && !CloudOf(i))
            Hold(i);
        else if (!near && m_clouds[static_cast<size_t>(i)])
            Give(i);
    }
}

void CloudController::Drift(float deltaTime) {
    for (int i = 0; i < slotCount(); ++i) {
        ge::Vector3& p = m_cloudPositions[static_cast<size_t>(i)];
        // Slots without an object move too, so a cloud scrolled into view appears where it has
        // drifted to. For a width of 1000 a cloud passes out at x above 750 and starts again at
        // -750.
        if (p.x > m_width / 2 + kOffArea) {
            p = GetStartPosition(i);
            m_speeds[static_cast<size_t>(i)] = NewSpeed();
        } else {
            p.x += m_speeds[static_cast<size_t>(i)] * deltaTime;
        }
        if (ge::Transform* cloud = CloudOf(i))
            cloud->SetLocalPosition(OnWholePixel(*cloud, p));
    }
}

// A cloud drifts less than a pixel a frame. With its centre between pixels
// its two edges round to the next pixel in frames of their own, each a
// changed frame to draw; with the centre on a pixel they move together,
// once a pixel. Its own position keeps the fractions, so the speed holds.
ge::Vector3 CloudController::OnWholePixel(ge::Transform& cloud, ge::Vector3 p) const {
    auto* graphic = cloud.GetComponent<ge::Graphic>();
    ge::Canvas* canvas = graphic ? graphic->canvas() : nullptr;
    ge::Transform* area = cloud.parent();
    if (!canvas || !area)
        return p;
    const ge::Camera* camera = canvas->renderCamera();
    const ge::Vector2 at =
        ge::RectTransformUtility::WorldToScreenPoint(camera, area->TransformPoint(p));
    const ge::Vector2 right = ge::RectTransformUtility::WorldToScreenPoint(
        camera, area->TransformPoint(p + ge::Vector3(1, 0, 0)));
    const float pixelsPerUnit = right.x - at.x;
    // A scale that is zero, mirrored or not a number cannot be divided by, so the position stays
    // unrounded.
    if (!(pixelsPerUnit > 1e-4f))
        return p;
    // The pixel error is turned back into local units: at pixel 100.3 with 0.5 pixels per unit, x
    // shifts by -0.3 / 0.5 = -0.6.
    p.x += (std::round(at.x) - at.x) / pixelsPerUnit;
    return p;
}

ge::Routine CloudController::DoMoving() {
    while (true) {
        Drift(ge::Time::deltaTime());
        co_await ge::NextFrame{};
    }
}

void CloudController::Stop() {
    StopCoroutine(m_movingRoutine);
    m_movingRoutine = {};
    for (int i = 0; i < slotCount(); ++i)
        Give(i);
}

}  // namespace RareDaros::Quillory::Hall
