#pragma once

// What the benchmark programs share: the reading area they open books with,
// and the child process each open runs in.
#include "core/parse/host/ReadAreaConfig.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <type_traits>
#include <vector>

// The value below which the share (0 to 1) of the values lie, by the nearest rank; 0 for none.
inline double percentile(std::vector<double> values, double share)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * (values.size() - 1) + 0.5))];
}

// A reading area of 1000 x 800 with text size 18, as a desktop window.
inline void setBenchArea(ReadAreaConfig& area)
{
    area.width = 1000;
    area.height = 800;
    area.readWidth = area.width - 2 * area.sideMargin;
    area.readHeight = area.height - 130;
    area.fontSize = 18;
}

// Runs work in a child process of its own, so that the peak resident memory
// measured is that work's alone. Result must be trivially copyable: it travels
// back through a pipe. False when the child did not hand a result back.
template <typename Result, typename Work>
bool runInChild(Work work, Result& result, long& peakKiB)
{
    static_assert(std::is_trivially_copyable<Result>::value, "the result is sent as bytes");
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        std::perror("pipe");
        return false;
    }
    // Output still buffered would be written again by the child.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const Result figures = work();
        const ssize_t written = write(pipeEnds[1], &figures, sizeof figures);
        _exit(written == static_cast<ssize_t>(sizeof figures) ? 0 : 1);
    }
    close(pipeEnds[1]);
    const bool received = read(pipeEnds[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    peakKiB = usage.ru_maxrss;
    return received;
}
