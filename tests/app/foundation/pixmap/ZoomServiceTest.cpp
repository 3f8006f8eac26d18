#include "app/foundation/pixmap/ZoomService.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ZoomCase {
    float width, height, limitWidth, limitHeight;
    QSize expected;
};

TEST(ZoomServiceTest, FitsInsideABox) {
    const ZoomCase cases[] = {
        {400, 300, 200, 200, {200, 150}},
        {100, 400, 200, 200, {50, 200}},
        {100, 50, 200, 200, {100, 50}},    // already inside: never enlarged
        {1000, 999, 100, 100, {100, 99}},  // truncated, not rounded
        {400, 1000, 200, 200, {80, 200}},  // both steps
        {0, 100, 200, 200, {0, 0}},        // no area, no division by zero
        {100, 100, 0, 200, {0, 0}},
        {100, 100, 200, 0, {0, 0}},
    };
    for (const ZoomCase& c : cases) {
        std::unique_ptr<QSize> size(ZoomService::getImageSize(c.width, c.height, c.limitWidth, c.limitHeight));
        EXPECT_EQ(*size, c.expected) << c.width << "x" << c.height << " in " << c.limitWidth << "x" << c.limitHeight;
    }
}

TEST(ZoomServiceTest, CoversATarget) {
    const ZoomCase cases[] = {
        {100, 50, 200, 200, {400, 200}},
        {300, 300, 200, 200, {300, 300}},  // already covers: never shrunk
        {100, 300, 200, 200, {200, 600}},
        {3, 7, 10, 10, {10, 23}},          // truncated
        {0, 50, 200, 200, {0, 0}},         // no area, no division by zero
        {100, 0, 200, 200, {0, 0}},
        {100, 50, 0, 0, {100, 50}},
    };
    for (const ZoomCase& c : cases) {
        std::unique_ptr<QSize> size(ZoomService::fillTargetSize(c.width, c.height, c.limitWidth, c.limitHeight));
        EXPECT_EQ(*size, c.expected) << c.width << "x" << c.height << " over " << c.limitWidth << "x" << c.limitHeight;
    }
}

}  // namespace
