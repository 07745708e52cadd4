#pragma once

#include <array>
#include <optional>

namespace plenwick {

// How much larger than its own size the player has the grid and the clues drawn, in percent.
// Only these steps are offered: each one draws every length of the grid a whole number of
// device pixels long on the common screens, so a line stays sharp.
inline constexpr std::array<int, 8> kZoomSteps = {100, 125, 150, 175, 200, 250, 300, 400};
inline constexpr int kNoZoom = 100;

constexpr bool IsZoomStep(int percent) {
    for (const int step : kZoomSteps)
        if (step == percent) return true;
    return false;
}

// The next step up or down from `percent`; the largest and the smallest stay where they are. A
// value between steps goes to the nearest step in that direction.
constexpr int ZoomIn(int percent) {
    for (const int step : kZoomSteps)
        if (step > percent) return step;
    return kZoomSteps.back();
}
constexpr int ZoomOut(int percent) {
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
        if (*it < percent) return *it;
    return kZoomSteps.front();
}

// The zoom a stored value stands for: a step, or else none.
constexpr int ZoomFromSetting(std::optional<long long> stored) {
    return stored && *stored >= 0 && *stored <= 1000 && IsZoomStep(int(*stored)) ? int(*stored)
                                                                                 : kNoZoom;
}

}  // namespace plenwick
