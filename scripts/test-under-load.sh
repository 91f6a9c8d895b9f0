#!/usr/bin/env bash
# Runs the test suite on a loaded machine: builds as scripts/test.sh does,
# then, beside 1.5 busy loops per core, runs the whole suite twice and the
# tests of the whole program and window six times more. Any failing run makes
# the exit status non-zero; every run is still made, and a summary with each
# run's time ends the output. The busy loops are stopped however it ends.
#
# Settings (environment):
#   TLG_TEST_BUILD_DIR     build folder, as for scripts/test.sh (default build-test)
#   TLG_LOAD_BUILD=0       use that folder as it is, without building
#   TLG_LOAD_LOOPS         busy loops (default: 1.5 x the cores)
#   TLG_LOAD_SUITE_RUNS    runs of the whole suite (default 2)
#   TLG_LOAD_PROGRAM_RUNS  further runs of the program tests (default 6)
#   TLG_LOAD_PROGRAM_TESTS ctest -R pattern of the program tests
#   TLG_LOAD_JOBS          ctest -j (default: the cores, as scripts/test.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${TLG_TEST_BUILD_DIR:-$here/build-test}"
cores=$(nproc)
loops="${TLG_LOAD_LOOPS:-$(((cores * 3 + 1) / 2))}"
suite_runs="${TLG_LOAD_SUITE_RUNS:-2}"
program_runs="${TLG_LOAD_PROGRAM_RUNS:-6}"
jobs="${TLG_LOAD_JOBS:-$cores}"
# The whole program in process, the journeys, and the pages' end-to-end
# runners with the real window and workers.
program_tests="${TLG_LOAD_PROGRAM_TESTS:-^(tlg_app_tests|journey_.*|tlg_settings_program_tests|tlg_.*_e2e_tests)$}"

if [ "${TLG_LOAD_BUILD:-1}" != 0 ]; then
  # The build of scripts/test.sh itself, with a test selection that runs none.
  TLG_TEST_BUILD_DIR="$build" "$here/scripts/test.sh" -R '^$' --no-tests=ignore
fi
[ -f "$build/CTestTestfile.cmake" ] || { echo "no test build in $build" >&2; exit 2; }

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${busy[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  busy=()
}
trap stop_busy EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP
# Each loop also ends by itself once this script is gone, should it be killed
# in a way no trap sees.
parent=$$
for ((n = 0; n < loops; ++n)); do
  (
    trap - EXIT INT TERM HUP
    while kill -0 "$parent" 2>/dev/null; do
      for ((i = 0; i < 20000; ++i)); do :; done
    done
  ) &
  busy+=("$!")
done
echo "$loops busy loops beside the tests on $cores cores"

summary=()
failed=0
run() {
  local name=$1
  shift
  local start=$SECONDS status=0
  echo "=== $name"
  (cd "$build" && ctest --output-on-failure -j "$jobs" "$@") || status=$?
  local line
  line=$(printf '%-24s %s in %d s' "$name" "$([ "$status" = 0 ] && echo passed || echo FAILED)" $((SECONDS - start)))
  summary+=("$line")
  [ "$status" = 0 ] || failed=1
}
for ((r = 1; r <= suite_runs; ++r)); do
  run "whole suite $r/$suite_runs"
done
for ((r = 1; r <= program_runs; ++r)); do
  run "program tests $r/$program_runs" -R "$program_tests"
done

echo "=== under $loops busy loops on $cores cores:"
printf '%s\n' "${summary[@]}"
exit "$failed"
