#!/bin/sh
# Builds songpack, songlib and the page for speed, and the floor they are measured against,
# then runs the benchmark: bench/run.sh [REPEATS]
set -eu
cd "$(dirname "$0")/.."
web=OFF
command -v emcc >/dev/null && web=ON
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DSONGPACK_TESTS=OFF -DSONGPACK_WEB=$web >/dev/null
targets="songpack songlib"
[ $web = ON ] && targets="$targets web_page"
cmake --build build-release -j8 --target $targets >/dev/null
${CC:-cc} -O2 -std=c99 -Wall -Wextra -Werror -pedantic -o build-release/floor bench/floor.c
command -v /usr/bin/time >/dev/null || { echo "bench: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
page=""
[ $web = ON ] && page=build-release/web
exec python3 bench/run.py build-release/songpack build-release/songlib build-release/floor "${1:-5}" $page
