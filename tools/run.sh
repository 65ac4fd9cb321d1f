#!/usr/bin/env bash
# Sets up, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build

if [ -x build/app/kestrova ]; then
  exec build/app/kestrova "$@"
fi
echo "Kestrova: the libraries are built; the application has no window yet."
