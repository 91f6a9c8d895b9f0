#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the program and starts it in a data folder
# (run/ in the checkout unless one is given). The database, settings and logs go there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
build="$here/build-release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTLG_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target tlg_desk
data="${1:-$here/run}"
mkdir -p "$data"
cd "$data"
exec "$build/src/main/tlg_desk"
