#include "tests/support/qt/TextShapings.h"

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<int> shapings{0};
thread_local int threadShapings = 0;

}  // namespace

extern "C" int hb_shape_full(void* font, void* buffer, const void* features, unsigned int featureCount,
                             const char* const* shapers)
{
    using Shape = int (*)(void*, void*, const void*, unsigned int, const char* const*);
    static const auto real = reinterpret_cast<Shape>(dlsym(RTLD_NEXT, "hb_shape_full"));
    ++shapings;
    ++threadShapings;
    return real(font, buffer, features, featureCount, shapers);
}

int TextShapings::count() { return shapings; }

int TextShapings::onThisThread() { return threadShapings; }
