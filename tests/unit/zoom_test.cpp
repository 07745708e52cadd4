/*
 * Runs tables of values through the zoom functions: one step either way, and the zoom taken from a
 * setting that may be missing or wrong.
 */
#include "display/zoom.h"

#include <gtest/gtest.h>

#include <optional>

namespace plenwick {
namespace {

TEST(ZoomSteps, InAndOutGoToTheNeighbouringStepAndStopAtTheEnds) {
    // Outside 100 to 400 both directions give the nearer end, so ZoomOut(50) rises to 100.
    const struct {
        int from, in, out;
    } cases[] = {
        {100, 125, 100},
        {125, 150, 100},
        {175, 200, 150},
        {200, 250, 175},
        {300, 400, 250},
        {400, 400, 300},
        // Between steps (never stored, but a caller may hold one): the nearest step that way.
        {130, 150, 125},
        {50, 100, 100},
        {900, 400, 400},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZoomIn(c.from), c.in) << c.from;
        EXPECT_EQ(ZoomOut(c.from), c.out) << c.from;
    }
}

TEST(ZoomSteps, AStoredValueCountsOnlyWhenItIsAStep) {
    // 4294967471 is 2^32 + 175: narrowed to 32 bits before the check, it would pass as the step
    // 175.
    const struct {
        std::optional<long long> stored;
        int zoom;
    } cases[] = {
        {175, 175},  {400, 400}, {100, 100}, {std::nullopt, 100}, {0, 100},
        {-175, 100}, {130, 100}, {401, 100}, {1750, 100},         {4294967471LL, 100},
    };
    for (const auto& c : cases) EXPECT_EQ(ZoomFromSetting(c.stored), c.zoom);
}

}  // namespace
}  // namespace plenwick
