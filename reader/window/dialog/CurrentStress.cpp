/*
 * Setting the mark that is already current changes neither ticket nor owner; a different one first
 * goes through clear, which frees an unstored fresh record.
 */
#include "reader/window/dialog/CurrentStress.h"

#include "reader/engine/api/Stress.h"

CurrentStress::~CurrentStress() = default;

void CurrentStress::set(Stress* mark, bool isFreshMark)
{
    if (mark == stress) {
        return;
    }
    clear();
    stress = mark;
    if (isFreshMark) {
        fresh.reset(mark);
    }
}

void CurrentStress::stored(Stress* mark)
{
    if (mark != nullptr && fresh.get() == mark) {
        fresh.release();
    }
}

void CurrentStress::clear()
{
    stress = nullptr;
    fresh.reset();
    ++serial;
}
