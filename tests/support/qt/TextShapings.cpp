/*
 * Counts each hb_shape_full call and tracks the longest buffer before forwarding to the next
 * definition; the getters read those totals.
 */
#include "tests/support/qt/TextShapings.h"

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<int> shapings{0};
thread_local int threadShapings = 0;
std::atomic<unsigned> longest{0};

}  // namespace

extern "C" int hb_shape_full(void* font, void* buffer, const void* features, unsigned int featureCount,
                             const char* const* shapers)
{
    using Shape = int (*)(void*, void*, const void*, unsigned int, const char* const*);
    // RTLD_NEXT skips this definition, which would otherwise call itself.
    static const auto real = reinterpret_cast<Shape>(dlsym(RTLD_NEXT, "hb_shape_full"));
    using Length = unsigned int (*)(void*);
    static const auto length = reinterpret_cast<Length>(dlsym(RTLD_NEXT, "hb_buffer_get_length"));
    ++shapings;
    ++threadShapings;
    // Read before shaping, which replaces the characters with glyphs.
    const unsigned int characters = length(buffer);
    // A failed exchange reloads seen: with 9 characters against 5, another thread's 12 ends the
    // loop.
    for (unsigned int seen = longest; characters > seen && !longest.compare_exchange_weak(seen, characters);) {
    }
    return real(font, buffer, features, featureCount, shapers);
}

int TextShapings::count() { return shapings; }

int TextShapings::onThisThread() { return threadShapings; }

unsigned TextShapings::longestRun() { return longest; }
