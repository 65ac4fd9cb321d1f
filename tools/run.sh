#!/usr/bin/env bash
# Sets up, builds and starts the program.
#   bash tools/run.sh              a local test server with channel "lobby"
#                                  (started once, then reused) and a window
#                                  joined to it
#   bash tools/run.sh kest://...   the program with that link
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build

program=build/app/kestrova
server=build/tests/kt_localserver
if [ "$#" -gt 0 ]; then
  exec "$program" "$@"
fi

# The local server is test support: a loopback channel server on this
# machine only, so a newcomer sees a working channel at once.
state=build/localserver
mkdir -p "$state"
running_port() {
  local pid
  [ -f "$state/pid" ] && [ -f "$state/port" ] || return 1
  pid=$(cat "$state/pid")
  [ -d "/proc/$pid" ] && [ "$(readlink -f "/proc/$pid/exe" 2>/dev/null)" = "$(readlink -f "$server")" ] || return 1
  cat "$state/port"
}

nick=${USER:-guest}
if port=$(running_port); then
  # A second window in the same channel needs a name of its own.
  nick="$nick-$$"
else
  rm -f "$state/port"
  want=3010
  if (exec 3<>"/dev/tcp/127.0.0.1/$want") 2>/dev/null; then
    want=0  # taken by something else: any free port
  fi
  setsid "$server" --port "$want" --channel lobby --port-file "$state/port" --recorder \
    >"$state/log" 2>&1 </dev/null &
  echo $! >"$state/pid"
  for _ in $(seq 50); do
    [ -s "$state/port" ] && break
    sleep 0.1
  done
  if ! port=$(running_port); then
    echo "The local server did not start; see $state/log." >&2
    exit 1
  fi
  echo "Local test server on 127.0.0.1:$port (channel lobby); stop it with: kill $(cat "$state/pid")"
fi

exec "$program" "kest://$nick@127.0.0.1:$port/join=lobby"
