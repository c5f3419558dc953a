#!/bin/sh
# Builds songpack for speed and runs the benchmark: bench/run.sh [REPEATS]
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DSONGPACK_TESTS=OFF >/dev/null
cmake --build build-release -j --target songpack songlib >/dev/null
command -v /usr/bin/time >/dev/null || { echo "bench: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
exec python3 bench/run.py build-release/songpack build-release/songlib "${1:-5}"
