#!/usr/bin/env bash
# Installs what is missing, builds Lumenary and starts it against the stand-in
# servers. A stand-in already answering on the port is used as it is;
# otherwise one is started with its data in a folder of the user's, kept
# between runs, and stopped when the application quits. The application gets
# the stand-in's address alone: the API server issues each upload its token,
# and the storage kit's key pair stays in the stand-in's data folder.
#   LUMENARY_STANDIN_PORT  port of the stand-in (default 18480)
#   LUMENARY_STANDIN_DATA  its data folder (default ~/.local/share/lumenary/standin)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# The application and the stand-in, optimised, without debug information,
# tests or benchmarks: the quickest build to a window.
build=${LUMENARY_BUILD:-build}
targets=(lumenary lumenary-standin)
configure=(-G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
           "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" -DLUMENARY_TESTS=OFF -DLUMENARY_BENCH=OFF)
# Configured once: the build configures itself again when a CMakeLists.txt or
# a source folder changes, so a start with nothing to build skips it.
if [ ! -f "$build/build.ninja" ] || [ "$(cat "$build/run.configure" 2>/dev/null)" != "${configure[*]}" ]; then
  cmake -S . -B "$build" "${configure[@]}" >/dev/null
  echo "${configure[*]}" >"$build/run.configure"
fi

# A first build says how long it takes: about a processor second a step
# (measured with an empty ccache; it is quicker where ccache has seen the code).
if [ ! -x "$build/shell/lumenary" ]; then
  steps=$(ninja -C "$build" -t commands "${targets[@]}" | wc -l)
  minutes=$(( (steps + 60 * $(nproc) - 1) / (60 * $(nproc)) ))
  echo "run: building Lumenary first: $steps steps, about $minutes min on $(nproc) cores"
fi

# Ninja's "[done/total] step" lines become one line that counts up; anything
# else (a compiler's message) shows in full.
progress() {
  local line open=
  while IFS= read -r line; do
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]]; then
      if (( BASH_REMATCH[1] > 0 )); then
        printf '\rrun: building %s/%s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
        open=1
      fi
    elif [ "$line" != "ninja: no work to do." ]; then
      [ -n "$open" ] && printf '\n'
      open=
      printf '%s\n' "$line"
    fi
  done
  [ -z "$open" ] || printf '\n'
}
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}" | progress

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
  mkdir -p -m 700 "$data"
  # No SMS is sent: the stand-in writes the sign-up check codes to its log
  # (standin.log), the user's alone. Its output goes beside it, the user's too.
  (umask 077 && exec "$build/standin/lumenary-standin" --data "$data" --port "$port" \
    >"$data/standin.out" 2>&1) &
  standin=$!
  for _ in $(seq 100); do
    answers && break
    kill -0 "$standin" 2>/dev/null || { cat "$data/standin.out" >&2; exit 1; }
    sleep 0.1
  done
  answers || { echo "run: the stand-in did not answer on $server" >&2; exit 1; }
  echo "run: stand-in on $server, data in $data; no SMS is sent: sign-up check codes are in $data/standin.log (yours alone)"
fi

"$build/shell/lumenary" --server "$server" "$@"
