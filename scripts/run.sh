#!/usr/bin/env bash
# Installs what is missing, builds Lumenary and starts it against the stand-in
# servers. A stand-in already answering on the port is used as it is;
# otherwise one is started with its data in a folder of the user's, kept
# between runs, and stopped when the application quits.
#   LUMENARY_STANDIN_PORT  port of the stand-in (default 18480)
#   LUMENARY_STANDIN_DATA  its data folder (default ~/.local/share/lumenary/standin)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=${LUMENARY_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMENARY_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target lumenary lumenary-standin

port=${LUMENARY_STANDIN_PORT:-18480}
data=${LUMENARY_STANDIN_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/lumenary/standin}
server="http://127.0.0.1:$port"

answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

standin=
stop_standin() {
  if [ -n "$standin" ]; then
    kill "$standin" 2>/dev/null || true
    wait "$standin" 2>/dev/null || true
  fi
}
trap stop_standin EXIT

if answers; then
  echo "run: using the stand-in that answers on $server"
else
  mkdir -p "$data"
  "$build/standin/lumenary-standin" --data "$data" --port "$port" >"$data/standin.out" 2>&1 &
  standin=$!
  for _ in $(seq 100); do
    answers && break
    kill -0 "$standin" 2>/dev/null || { cat "$data/standin.out" >&2; exit 1; }
    sleep 0.1
  done
  answers || { echo "run: the stand-in did not answer on $server" >&2; exit 1; }
  echo "run: stand-in on $server, data in $data; sign-up check codes (SMS) appear in $data/standin.log"
fi

"$build/shell/lumenary" --server "$server" "$@"
