#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while, several at
# once. Everything a run writes stays under build-fuzz/: the corpus of each
# target (kept between runs), crash artifacts, logs, scratch files.
#   tools/fuzz.sh [seconds per target, default 30] [targets at once, default 4] [target names...]
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-30}"
jobs="${2:-4}"
shift $(( $# > 2 ? 2 : $# ))

bash tools/setup.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKT_FUZZ=ON -DKT_TESTS=OFF -DKT_BENCH=OFF >/dev/null
cmake --build build-fuzz

out="$PWD/build-fuzz"
mkdir -p "$out/logs" "$out/tmp"

# Frames and lines are short; pictures and documents need room.
max_len_of() {
  case "$1" in
    fuzz_frame|fuzz_irc|fuzz_proxy_reply|fuzz_draw_packet|fuzz_url_scanner|fuzz_attr_import) echo 65536 ;;
    *) echo 1048576 ;;
  esac
}

run_one() {
  local name="$1" corpus="$out/corpus/$1" artifacts="$out/artifacts/$1/"
  mkdir -p "$corpus" "$artifacts"
  local seeds=()
  [ -d "fuzz/seeds/$name" ] && seeds+=("fuzz/seeds/$name")
  TMPDIR="$out/tmp" "$out/fuzz/$name" -max_total_time="$secs" -max_len="$(max_len_of "$name")" \
    -rss_limit_mb=2048 -timeout=25 -artifact_prefix="$artifacts" -print_final_stats=1 \
    "$corpus" "${seeds[@]}" >"$out/logs/$name.log" 2>&1
}

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for t in "$out"/fuzz/fuzz_*; do [ -x "$t" ] && names+=("$(basename "$t")"); done
fi

status=0
declare -A pids=()
report() {
  local pid="$1" rc="$2" name="${pids[$1]}"
  unset "pids[$pid]"
  if [ "$rc" -eq 0 ]; then
    echo "fuzz: $name ok, $(grep -o 'number_of_executed_units: *[0-9]*' "$out/logs/$name.log" | grep -o '[0-9]*$' | tail -n1) inputs"
  else
    echo "fuzz: $name FAILED"; tail -n 40 "$out/logs/$name.log"; status=1
  fi
}
for name in "${names[@]}"; do
  while [ ${#pids[@]} -ge "$jobs" ]; do
    rc=0; wait -n -p done_pid "${!pids[@]}" || rc=$?
    report "$done_pid" "$rc"
  done
  echo "fuzz: $name for ${secs}s"
  run_one "$name" &
  pids[$!]="$name"
done
for pid in "${!pids[@]}"; do
  rc=0; wait "$pid" || rc=$?
  report "$pid" "$rc"
done
exit $status
