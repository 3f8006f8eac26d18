#pragma once

#include <memory>

class Stress;

// The mark the selection menu, the note dialog or a translation is about. A
// fresh mark (the engine's new record for a selection) belongs to the window
// until the store takes it over; one left unstored is freed when another mark
// becomes current or the window goes. The ticket changes with every change of
// the mark, so an answer that arrives later can tell whether its mark is still
// the one shown.
class CurrentStress {
public:
    CurrentStress() = default;
    ~CurrentStress();
    CurrentStress(const CurrentStress&) = delete;
    CurrentStress& operator=(const CurrentStress&) = delete;

    Stress* get() const { return stress; }
    int ticket() const { return serial; }
    bool isFresh() const { return fresh != nullptr; }

    // fresh: the window owns the record until the store takes it over.
    void set(Stress* mark, bool isFreshMark);
    // The store took the record over: it is no longer the window's to free.
    void stored(Stress* mark);
    // No mark; an unstored fresh one is freed.
    void clear();

private:
    Stress* stress = nullptr;
    std::unique_ptr<Stress> fresh;
    int serial = 0;
};
