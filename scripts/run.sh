#!/usr/bin/env bash
# Installs what is missing, builds Lumenary and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=${LUMENARY_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENARY_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
exec "$build/shell/lumenary" "$@"
