#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds with the sanitizers and runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
build="${TLG_TEST_BUILD_DIR:-$here/build-test}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTLG_SANITIZE=ON -DTLG_BUILD_TESTS=ON -DTLG_CHECK_LISTS=ON
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"

# The chunks of the event list that the database worker and the window hand
# each other, under ThreadSanitizer: a build of its own, with only that test.
tsan="${TLG_TSAN_BUILD_DIR:-$here/build-tsan}"
cmake -S "$here" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTLG_SANITIZE_THREAD=ON -DTLG_BUILD_TESTS=ON
cmake --build "$tsan" --target tests_db_threads -j "$(nproc)"
ctest --test-dir "$tsan" --output-on-failure --no-tests=error -R '^tests_db_threads$'
