/*
 * Runs FcInit on one process-wide EarlyThread, whose lock lets several threads call finish().
 */
#include "shell/start/FontConfigStart.h"

#include "shell/start/EarlyThread.h"

#include <fontconfig/fontconfig.h>

namespace {

EarlyThread& setUp() {
    static EarlyThread thread;
    return thread;
}

}  // namespace

void FontConfigStart::begin() { setUp().begin([] { FcInit(); }); }

void FontConfigStart::finish() { setUp().finish(); }
