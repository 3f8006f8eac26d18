#pragma once

// The verdicts a benchmark prints beside its figures. A figure is judged
// against its bar; one that was not measured (a lost run, an empty sample) is
// judged failed too. Any failure makes the program exit 1, so that a script
// running the benchmarks cannot take a FAIL for a pass.
class BenchVerdicts {
public:
    static const char* word(bool pass) { return pass ? "PASS" : "FAIL"; }
    // The word for the verdict, which is remembered for the exit code.
    const char* operator()(bool pass) {
        failed = failed || !pass;
        return word(pass);
    }
    int exitCode() const { return failed ? 1 : 0; }

private:
    bool failed = false;
};
