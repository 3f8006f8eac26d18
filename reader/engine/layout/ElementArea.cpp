#include "reader/engine/layout/ElementArea.h"

#include "reader/engine/api/TextElement.h"

#include <new>
#include <vector>

namespace {

// A spread's characters at a small text size; the allocator would keep as
// much freed memory in its own lists.
constexpr std::size_t KeptAreas = 4096;

// The address sanitizer must see every area freed, to catch a use after it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool KeepFreedAreas = false;
#else
constexpr bool KeepFreedAreas = true;
#endif

// Set when the thread's list is gone: an area freed later in the thread's
// end goes back to the allocator.
thread_local bool freeAreasGone = false;

struct FreeAreas {
    std::vector<void*> kept;
    ~FreeAreas()
    {
        freeAreasGone = true;
        for (void* memory : kept) {
            ::operator delete(memory);
        }
    }
};

std::vector<void*>* freeAreas()
{
    if (!KeepFreedAreas || freeAreasGone) {
        return nullptr;
    }
    thread_local FreeAreas own;
    return &own.kept;
}

}  // namespace

void* ElementArea::operator new(std::size_t size)
{
    std::vector<void*>* kept = freeAreas();
    if (size != sizeof(ElementArea) || kept == nullptr || kept->empty()) {
        return ::operator new(size);
    }
    void* memory = kept->back();
    kept->pop_back();
    return memory;
}

void ElementArea::operator delete(void* memory, std::size_t size) noexcept
{
    if (memory == nullptr) {
        return;
    }
    std::vector<void*>* kept = freeAreas();
    if (size != sizeof(ElementArea) || kept == nullptr || kept->size() == KeptAreas) {
        ::operator delete(memory);
        return;
    }
    if (kept->capacity() < KeptAreas) {
        try {
            kept->reserve(KeptAreas);
        } catch (const std::bad_alloc&) {
            ::operator delete(memory);
            return;
        }
    }
    kept->push_back(memory);
}

void ElementArea::setElementAreaValue(int block, int paragraph, int element, TextElement* e, int x1, int x2, int y1,
                                      int y2)
{
    position.setPosition(block, paragraph, element);
    this->element = e;
    xStart = x1;
    xEnd = x2;
    yStart = y1;
    yEnd = y2;
    marked = false;
}

void ElementArea::setElementAreaValue(int block, int paragraph, int element, TextElement* e, int x1, int x2)
{
    setElementAreaValue(block, paragraph, element, e, x1, x2, 0, 0);
}

void ElementArea::setElementAreaValue(int block, int paragraph, int element, TextElement* e)
{
    setElementAreaValue(block, paragraph, element, e, 0, 0, 0, 0);
}

QTTextStyle* ElementArea::getTextStyle() const { return element == nullptr ? nullptr : element->getTextStyle(); }

bool ElementArea::contains(int x, int y) const { return xStart <= x && x <= xEnd && yStart <= y && y <= yEnd; }
