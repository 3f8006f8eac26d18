// The first word a fresh process hyphenates in each language, as the parse
// thread of a book's first page meets it: the dictionary is taken then.
// Prints, per language, the medians of RUNS fresh processes (5 unless given):
// the time of that first word, its processor time, the page faults it took
// and the resident memory it added, against a bar of 10 ms for the time.
//
//   hyphen_bench [-r RUNS]
//
// Each run is this program started again (`--first LANGUAGE WORD`), so no
// dictionary, page or allocation of an earlier run is there to reuse.

#include "bench/BenchVerdicts.h"
#include "core/foundation/text/Hyphenation.h"
#include "core/foundation/text/UnicodeUtil.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double BarMs = 10;

struct Figures {
    double ms = -1;
    double cpuMs = -1;
    double faults = -1;
    double residentKiB = -1;
};

std::vector<std::string> lettersOf(const std::string& word)
{
    std::vector<std::string> letters;
    for (int at = 0, size = static_cast<int>(word.size()); at < size;) {
        const int length = UnicodeUtil::length(word.data() + at, size - at, 1);
        letters.push_back(word.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(length)));
        at += length;
    }
    return letters;
}

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// In the started process: asks once whether the word may break before
// letter `at`, and prints the figures and the answer.
int first(const std::string& language, const std::string& word, int at)
{
    const std::vector<std::string> letters = lettersOf(word);
    const long residentBefore = residentKiB();
    const long faultsBefore = minorFaults();
    const double cpuBefore = cpuMs();
    const auto start = std::chrono::steady_clock::now();
    const bool allowed = Hyphenation::allows(letters, language, at);
    const auto end = std::chrono::steady_clock::now();
    const double cpu = cpuMs() - cpuBefore;
    const long faults = minorFaults() - faultsBefore;
    std::printf("%f %f %ld %ld %d\n", std::chrono::duration<double, std::milli>(end - start).count(), cpu, faults,
                residentKiB() - residentBefore, allowed ? 1 : 0);
    return 0;
}

// A run that does not find the break the word has is lost.
Figures run(const char* self, const std::string& language, const std::string& word, int at)
{
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string letter = std::to_string(at);
        execl(self, self, "--first", language.c_str(), word.c_str(), letter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    Figures figures;
    int allowed = 0;
    if (std::sscanf(text.c_str(), "%lf %lf %lf %lf %d", &figures.ms, &figures.cpuMs, &figures.faults,
                    &figures.residentKiB, &allowed) != 5 ||
        allowed != 1) {
        return {};
    }
    return figures;
}

double median(std::vector<double> values)
{
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--first") == 0) return first(argv[2], argv[3], std::atoi(argv[4]));
    int runs = 5;
    if (argc == 3 && std::strcmp(argv[1], "-r") == 0) runs = std::max(1, std::atoi(argv[2]));
    // Words and a letter they may break before.
    const struct {
        const char* language;
        const char* word;
        int at;
    } words[] = {{"de", "Silbentrennung", 3}, {"en", "hyphenation", 2}, {"fr", "anticonstitutionnellement", 2},
                 {"ru", "\u043F\u0440\u0438\u0432\u0435\u0442\u0441\u0442\u0432\u0438\u0435", 3}};
    BenchVerdicts verdict;
    std::printf("First word hyphenated in a fresh process (median of %d):\n", runs);
    for (const auto& w : words) {
        std::vector<double> ms, cpu, faults, resident;
        for (int i = 0; i < runs; ++i) {
            const Figures f = run("/proc/self/exe", w.language, w.word, w.at);
            if (f.ms < 0) continue;
            ms.push_back(f.ms);
            cpu.push_back(f.cpuMs);
            faults.push_back(f.faults);
            resident.push_back(f.residentKiB);
        }
        const bool measured = static_cast<int>(ms.size()) == runs;
        std::printf("  %-2s %8.2f ms (processor %7.2f ms, %6.0f page faults, resident +%6.0f KiB)  bar %.0f ms  %s\n",
                    w.language, median(ms), median(cpu), median(faults), median(resident), BarMs,
                    verdict(measured && median(ms) <= BarMs));
    }
    return verdict.exitCode();
}
