/*
 * Keeps the installed presenter in one atomic pointer, without owning it.
 */
#include "hub/Presenter.h"

#include <atomic>

namespace {
std::atomic<Presenter*> installed{nullptr};
}

Presenter* Presenter::current() { return installed.load(); }

void Presenter::install(Presenter* presenter) { installed.store(presenter); }
