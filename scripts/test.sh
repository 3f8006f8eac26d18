#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test. The core reads untrusted files, so the tests always run sanitized.
# Then builds the programs whose tests run threads against each other under
# ThreadSanitizer and runs them: a data race fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# ccache (the build uses it when found) keeps its cache outside the clone, in
# ~/.cache/ccache: a fresh clone on a machine that built before compiles little.
# Paths relative to the clone and no working folder in the hash let another
# clone's objects hit.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

build=${LUMENARY_TEST_BUILD:-build-test}
# -O1 -g1 halves compile time against -O2 -g and keeps file and line in sanitizer reports.
test_flags="-O1 -g1 -DNDEBUG"
cmake -S . -B "$build" -G Ninja -DLUMENARY_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$test_flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$test_flags" >/dev/null
cmake --build "$build" --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 1800

# The end-to-end test in real windows on a virtual display (ctest skips it for
# want of one); its screenshots stay in $build/tests/e2e/e2e-shots.
corpus="$PWD/../shared/corpus"
# Strict string checks stay off there: the X keyboard library strndup()s a buffer
# of known length that has no terminating zero, which is legal.
(cd "$build/tests/e2e" && QT_QPA_PLATFORM=xcb LUMENARY_E2E_REQUIRED=1 LUMENARY_CORPUS="$corpus" \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    xvfb-run -a -s "-screen 0 1440x900x24" ./e2e_tests --gtest_brief=1)

tsan=${LUMENARY_TSAN_BUILD:-build-tsan}
# The parse pipeline and the core's registries; the stand-in server and the
# storage kit, whose requests run on threads of their own.
tsan_programs=(core_parse_threads_tests core_foundation_threads_tests standin_server_tests cloudkit_kit_tests)
# Qt programs, run with Qt's locks made visible (tests/support/tsan): the
# engine's threads, the requests, the library's jobs, the reading window's
# threads (marks, search, stress save and load, font loader, page updates),
# the mind map's save thread, the account session's jobs and the shell's sync
# chain.
tsan_qt_programs=(reader_engine_threads_tests app_base_tests library_tests reader_marks_tests reader_window_search_tests
                  reader_window_tests mindmap_tests account_tests shell_tests)
cmake -S . -B "$tsan" -G Ninja -DLUMENARY_TSAN=ON -DLUMENARY_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$test_flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$test_flags" >/dev/null
cmake --build "$tsan" --parallel "$(nproc)" --target "${tsan_programs[@]}" "${tsan_qt_programs[@]}" lumenary_tsan_qt

# Run directly, not through ctest: the build holds only these programs.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
export LUMENARY_CORPUS="$PWD/../shared/corpus"
export QT_QPA_PLATFORM=offscreen
qt_locks=$(realpath "$(find "$tsan/tests/support" -type f -name 'liblumenary_tsan_qt.so' | head -n 1)")
qt_tsan_options="$TSAN_OPTIONS:suppressions=$PWD/tests/support/tsan/qt.supp"
pids=()
for program in "${tsan_programs[@]}" "${tsan_qt_programs[@]}"; do
    path=$(find "$tsan/tests" -type f -name "$program" | head -n 1)
    preload= options=$TSAN_OPTIONS
    if [[ " ${tsan_qt_programs[*]} " == *" $program "* ]]; then
        preload=$qt_locks options=$qt_tsan_options
    fi
    (cd "$(dirname "$path")" && LD_PRELOAD=$preload TSAN_OPTIONS=$options "./$program" --gtest_brief=1 \
        >"$program.tsan.log" 2>&1 ||
        { cat "$program.tsan.log"; echo "$program failed under ThreadSanitizer"; exit 1; }) &
    pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done
exit "$failed"
