#!/bin/sh
# Screenshots of every step of the journeys, in the light and the dark look,
# from the real window under Xvfb (not run by ctest):
#   tests/journeys/shots.sh [build folder] [output folder] [gtest filter]
# The journeys write one PNG per step that changes the window into the
# output folder, named <journey>-<step number>-<step>-<look>.png. Leaks are
# ctest's concern; the X libraries keep a few allocations to the end.
set -eu
build=${1:-/work/build-journeys}
out=${2:-/work/shots/journeys}
filter=${3:-Journey.*}
mkdir -p "$out"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
for look in light dark; do
    XDG_RUNTIME_DIR="$runtime" TLG_JOURNEY_SHOTS="$out" TLG_COLOR_SCHEME="$look" QT_QPA_PLATFORM=xcb \
        ASAN_OPTIONS=detect_leaks=0 \
        xvfb-run -a -s "-screen 0 1600x1000x24" \
        "$build/tests/journeys/tlg_journeys_tests" --gtest_filter="$filter" >"$out/run-$look.log" 2>&1 ||
        { echo "journeys failed in the $look look; see $out/run-$look.log" >&2; exit 1; }
done
ls "$out"/*.png
