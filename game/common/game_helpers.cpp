#include "game/common/game_helpers.h"

#include <cfenv>
#include <cmath>
#include <filesystem>
#include <limits>

#include "framework/core/gobject.h"
#include "gameengine/core/api.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"

namespace RareDaros::Quillory::Common {

ge::RoutineHandle StartHostRoutine(ge::Routine routine) {
    PirnEngine::GBehavior* host = PirnEngine::HotfixedObject::gbehavior.get();
    if (!host)
        throw ge::NullReferenceException("gbehavior");
    return host->StartCoroutine(std::move(routine));
}

namespace {
ge::Routine RunAfter(float delay, ge::Action<> action) {
    // WaitForSeconds{0} still resumes on a later frame.
    co_await ge::WaitForSeconds{delay};
    if (action)
        action();
}
}  // namespace

void TaskHandler::HandleDelay(float delay, ge::Action<> action) {
    // On the host rather than on this object, so that dropping the handler
    // does not cancel the action.
    StartHostRoutine(RunAfter(delay, std::move(action)));
}

std::string CoinFormat::Format(int coin) {
    if (coin <= 100000)
        return ge::Format("{0}", coin);
    const double tenThousands = static_cast<double>(static_cast<float>(coin) / 10000.0f);
    // Two decimals, ties to even, the way the round-to-digits of the
    // platform's maths does it: scale, round to nearest even, scale back.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(tenThousands * 100.0) / 100.0;
    std::fesetround(mode);
    return ge::Format("{0}万", rounded);
}

std::string CoinFormat::Format(float coin) {
    // A float beyond the int range (or NaN) has no integer to truncate to.
    if (!(coin > -2147483648.0f))
        return Format(coin != coin ? 0 : std::numeric_limits<int>::min());
    if (!(coin < 2147483648.0f))
        return Format(std::numeric_limits<int>::max());
    return Format(static_cast<int>(coin));
}

std::string PathUtil::GetPath() {
    std::filesystem::path folder =
        std::filesystem::path(ge::Application::streamingAssetsPath()) / "LevelData";
    if (!std::filesystem::exists(folder))
        std::filesystem::create_directories(folder);
    return ge::Application::streamingAssetsPath() + "/LevelData";
}

}  // namespace RareDaros::Quillory::Common
