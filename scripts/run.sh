#!/usr/bin/env bash
# Installs what is missing, builds Lumenary and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=${LUMENARY_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENARY_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
if [ ! -x "$build/shell/lumenary" ]; then
  echo "run: the libraries are built, but there is no application to start yet:" \
       "the main window (shell/) does not exist so far. Run scripts/test.sh to test what exists." >&2
  exit 1
fi
exec "$build/shell/lumenary" "$@"
