#pragma once

// The speed of the machine a benchmark runs on, printed beside its figures so that
// runs on two machines can be compared: the same fixed work (pseudo-random numbers
// sorted, then a byte hash over a buffer larger than the first caches) timed a few
// times, the fastest run kept, as other programs on the machine only slow it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

inline double machineCalibrationMs()
{
    double best = 1e300;
    volatile std::uint64_t sink = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::uint32_t> numbers(200000);
        std::uint32_t state = 2463534242u;
        for (std::uint32_t& n : numbers) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            n = state;
        }
        std::sort(numbers.begin(), numbers.end());
        std::vector<unsigned char> bytes(4 << 20);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(numbers[i % numbers.size()]);
        std::uint64_t hash = 1469598103934665603ull;
        for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
        sink = sink + hash + numbers[numbers.size() / 2];
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ms);
    }
    return best;
}

// One line: the calibration time and the load the figures below were taken at.
inline void printMachineSpeed()
{
    double load = -1;
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) load = -1;
        std::fclose(file);
    }
    std::printf("machine: calibration loop %.1f ms (fastest of 5; twice the time, half the speed), load %.2f\n",
                machineCalibrationMs(), load);
    std::fflush(stdout);
}
