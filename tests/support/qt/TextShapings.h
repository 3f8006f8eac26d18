#pragma once

// The runs of text Qt has asked HarfBuzz to shape in this process, on any
// thread. They are counted by a definition of HarfBuzz's shaping call in the
// test program, which reaches Qt's calls only where the program exports its
// symbols (ENABLE_EXPORTS).
namespace TextShapings {

int count();
// Those asked for by the calling thread.
int onThisThread();
// The most characters one run held.
unsigned longestRun();

}  // namespace TextShapings
