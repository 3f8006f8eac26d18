/*
 * Each mark allocates its two positions on construction and frees them on destruction; copying
 * writes values into them and never shares the pointers.
 */
#include "reader/engine/api/Stress.h"

Stress::Stress() : textStart(new Position(0, 0, 0)), textEnd(new Position(0, 0, 0)) {}

// Delegation allocates both positions first, because the assignment writes through them.
Stress::Stress(const Stress& other) : Stress() { *this = other; }

Stress& Stress::operator=(const Stress& other) {
    if (this == &other) return *this;
    stressId = other.stressId;
    stressType = other.stressType;
    dataType = other.dataType;
    userId = other.userId;
    bookId = other.bookId;
    content = other.content;
    commentcontent = other.commentcontent;
    color = other.color;
    background = other.background;
    *textStart = *other.textStart;
    *textEnd = *other.textEnd;
    upload = other.upload;
    deleted = other.deleted;
    times = other.times;
    return *this;
}

Stress::~Stress() {
    delete textStart;
    delete textEnd;
}

// Changes the position in place, and with it the key that getNumber returns.
void Stress::setTextStart(qint64 number) { textStart->fromNumber(number); }

void Stress::setTextEnd(qint64 number) { textEnd->fromNumber(number); }

qint64 Stress::getNumber() const { return textStart->getCurrentNumber(); }
