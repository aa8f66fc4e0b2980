/*
 * Runs a row of dots along a polyline. SetPoints measures the segments and takes or gives back
 * pooled dots until their number fits the drawn length; a routine started by Show then moves the
 * dots once a frame until Hide. No dot stores how far it has come: GetPoint works that out from
 * its index, the game time and the stored lengths, so the path may change while the line is shown.
 */
#include "game/shooting/dot_poly_line.h"

#include <cmath>
#include <string>

#include "gameengine/core/errors.h"
#include "gameengine/core/instantiate.h"
#include "gameengine/core/runtime.h"

namespace RareDaros::Quillory::Game {

namespace {
float GameTime() {
    return static_cast<float>(ge::Runtime::Require().time().time);
}
}  // namespace

// ---- LineDot

void DotPolyLine::LineDot::Init(ge::Transform* transform) {
    TfObject::Init(transform);
    m_colors.clear();
    for (int i = 0; i <= 5; ++i) {
        ge::Transform* child = transform ? transform->Find("Color" + std::to_string(i)) : nullptr;
        m_colors.emplace_back(child ? child->gameObject() : nullptr);
    }
}

// Color0 matches no colour in use, since a value below 1 is replaced, so each call hides it.
void DotPolyLine::LineDot::SetColor(int color, ge::Random& random) {
    if (color < 1 || color > 5)
        color = random.Range(1, 6);
    m_color = color;
    for (int i = 0; i < static_cast<int>(m_colors.size()); ++i)
        if (ge::GameObject* child = m_colors[static_cast<size_t>(i)].get())
            child->SetActive(i == color);
}

// ---- DotPolyLine

DotPolyLine::DotPolyLine(ge::Transform* transform)
    : m_transform(transform), m_dotPool([this] { return MakeDot(); }, nullptr) {
    if (!transform)
        throw ge::ArgumentNullException("transform");
    ge::Transform* source = transform->Find("LinePoint");
    if (!source)
        throw ge::ContentException("aiming line: '" + transform->name() +
                                   "' has no child 'LinePoint'");
    // MakeDot copies this node, so it must be set before SetPoints first asks the pool for a dot.
    m_dotSource = source->gameObject();
    m_dotSource->SetActive(false);
}

DotPolyLine::~DotPolyLine() {
    // UpdateDots works on this object's members, so it must not outlive it.
    StopCoroutine(m_updateDotsRoutine);
}

DotPolyLine::LineDotPtr DotPolyLine::MakeDot() {
    ge::GameObject* source = m_dotSource.get();
    ge::Transform* parent = m_transform.get();
    auto dot = std::make_shared<LineDot>();
    // Without a container or template the dot has no colour children, and SetColor only stores its
    // colour.
    if (!source || !parent)
        return dot;
    ge::GameObject* copy = ge::Instantiate(source, parent);
    copy->transform()->SetLocalScale(source->transform()->localScale());
    dot->Init(copy->transform());
    return dot;
}

void DotPolyLine::SetLineColor(int color) {
    // The value is kept as given: with 0, each dot here and each one SetPoints adds later draws
    // its own colour, so the row can be mixed.
    m_color = color;
    for (const LineDotPtr& dot : m_dots)
        dot->SetColor(color, random_);
}

void DotPolyLine::SetPoints(const std::vector<ge::Vector3>& points) {
    if (points.size() < 2)
        return;
    m_points = points;
    m_lengths.clear();
    m_lineLength = 0;
    for (size_t i = 1; i < m_points.size(); ++i) {
        const float length = ge::Vector3::Distance(m_points[i - 1], m_points[i]);
        m_lengths.push_back(length);
        m_lineLength += length;
    }
    m_realLength =
        m_isStaticLength && m_staticLength < m_lineLength ? m_staticLength : m_lineLength;
    // A path of 1000 with a static length of 720 gives ceil(7.2) = 8 dots; coinciding points give
    // length 0 and no dots.
    const size_t wanted = static_cast<size_t>(std::ceil(m_realLength / m_divider));
    while (m_dots.size() > wanted) {
        LineDotPtr dot = m_dots.front();
        m_dots.erase(m_dots.begin());
        m_dotPool.Release(dot);
        dot->SetLocalPosition(kParkedPosition);
    }
    while (m_dots.size() < wanted) {
        LineDotPtr dot = m_dotPool.Get();
        dot->SetColor(m_color, random_);
        if (ge::GameObject* node = dot->gameObject(); node && m_isShow)
            node->SetActive(true);
        m_dots.push_back(std::move(dot));
    }
}

void DotPolyLine::Show() {
    if (m_isShow)
        return;
    m_isShow = true;
    StopCoroutine(m_updateDotsRoutine);
    for (const LineDotPtr& dot : m_dots)
        if (ge::GameObject* node = dot->gameObject())
            node->SetActive(true);
    m_updateDotsRoutine = StartCoroutine(UpdateDots());
}

void DotPolyLine::Hide() {
    m_isShow = false;
    StopCoroutine(m_updateDotsRoutine);
    m_updateDotsRoutine = {};
    for (const LineDotPtr& dot : m_dots)
        if (ge::GameObject* node = dot->gameObject())
            node->SetActive(false);
}

void DotPolyLine::PlaceDots() {
    for (size_t i = 0; i < m_dots.size(); ++i)
        m_dots[i]->SetLocalPosition(GetPoint(static_cast<int>(i)));
}

ge::Routine DotPolyLine::UpdateDots() {
    while (m_isShow) {
        if (!m_points.empty())
            PlaceDots();
        co_await ge::NextFrame{};
    }
    co_await ge::NextFrame{};
}

ge::Vector3 DotPolyLine::GetPoint(int index) const {
    // The dots circle on a loop of whole steps, not of the drawn length, so they stay 100 apart
    // when they wrap. With a drawn length of 250 there are 3 dots and the loop is 300: a dot at
    // 270 is past the end and is pulled back to 170. One step is enough, because the dot count is
    // rounded up by less than one.
    const float stretch = m_divider * static_cast<float>(m_dots.size());
    if (m_lengths.empty() || stretch <= 0)
        return {0, 0, 0};
    float a = std::fmod(m_divider * static_cast<float>(index) + kSpeed * GameTime(), stretch);
    bool pulledBack = false;
    float passed = 0;
    for (size_t i = 0; i < m_lengths.size(); ++i) {
        // A dot beyond the drawn length sits where the dot behind it would.
        if (a > m_realLength && !pulledBack) {
            a -= m_divider;
            pulledBack = true;
        }
        const float length = m_lengths[i];
        if (a <= passed + length) {
            const ge::Vector3 from = m_points[i];
            const ge::Vector3 direction = m_points[i + 1] - from;
            // Two equal points in a row make a segment of length 0, which must not be divided by.
            if (length <= 0)
                return from;
            return from + direction * ((a - passed) / length);
        }
        passed += length;
    }
    return {0, 0, 0};
}

}  // namespace RareDaros::Quillory::Game
