#!/bin/sh
# Builds songlib for speed, then measures its import of 96 songs against a plain Python script
# that writes the same files: bench/import_bench.sh [REPEATS] [OTHER_SONGLIB]
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DSONGPACK_TESTS=OFF >/dev/null
cmake --build build-release -j8 --target songlib >/dev/null
command -v strace >/dev/null || echo "import_bench: strace is not installed: no sync counts" >&2
exec python3 bench/import_bench.py build-release/songlib "${1:-15}" ${2:+"$2"}
