/*
 * Runs one table of sizes through two scaling functions that keep the proportions: one shrinks a
 * picture until it fits a box, the other enlarges it until it covers a target. They share a
 * signature, so a single loop calls either one through the pointer in the row.
 */
#include "app/foundation/pixmap/ZoomService.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Zoom = QSize* (*)(float, float, float, float);

struct ZoomCase {
    const char* operation;
    Zoom zoom;
    float width, height, limitWidth, limitHeight;
    QSize expected;
};

TEST(ZoomServiceTest, FitsInsideABoxAndCoversATarget) {
    const Zoom fit = &ZoomService::getImageSize;
    const Zoom cover = &ZoomService::fillTargetSize;
    // By width, 400x1000 in a box of 200 becomes 200x500, still too tall, and then 80x200 by
    // height. Covering 10x10 from 3x7 scales by 10/3, and the height of 23.3 is cut to 23.
    const ZoomCase cases[] = {
        {"fit", fit, 400, 300, 200, 200, {200, 150}},
        {"fit", fit, 100, 400, 200, 200, {50, 200}},
        {"fit", fit, 100, 50, 200, 200, {100, 50}},    // already inside: never enlarged
        {"fit", fit, 1000, 999, 100, 100, {100, 99}},  // truncated, not rounded
        {"fit", fit, 400, 1000, 200, 200, {80, 200}},  // both steps
        {"fit", fit, 0, 100, 200, 200, {0, 0}},        // no area, no division by zero
        {"fit", fit, 100, 100, 0, 200, {0, 0}},
        {"fit", fit, 100, 100, 200, 0, {0, 0}},
        {"cover", cover, 100, 50, 200, 200, {400, 200}},
        {"cover", cover, 300, 300, 200, 200, {300, 300}},  // already covers: never shrunk
        {"cover", cover, 100, 300, 200, 200, {200, 600}},
        {"cover", cover, 3, 7, 10, 10, {10, 23}},          // truncated
        {"cover", cover, 0, 50, 200, 200, {0, 0}},         // no area, no division by zero
        {"cover", cover, 100, 0, 200, 200, {0, 0}},
        {"cover", cover, 100, 50, 0, 0, {100, 50}},
    };
    for (const ZoomCase& c : cases) {
        // The function returns a QSize that the caller has to delete, so each round takes
        // ownership.
        std::unique_ptr<QSize> size(c.zoom(c.width, c.height, c.limitWidth, c.limitHeight));
        EXPECT_EQ(*size, c.expected) << c.operation << " " << c.width << "x" << c.height << " / " << c.limitWidth
                                     << "x" << c.limitHeight;
    }
}

}  // namespace
