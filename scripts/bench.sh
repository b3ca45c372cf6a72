#!/usr/bin/env bash
# Builds (Release) and runs every Google Benchmark program of the project.
#   scripts/bench.sh [ARGS...]       every benchmark program, with ARGS
#   scripts/bench.sh odbc [ROWS]     the ODBC read benchmark of three drivers (bench-odbc.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "odbc" ]; then
  shift
  exec scripts/bench-odbc.sh "$@"
fi
scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$(nproc)"
find build-bench -type f -name '*_benchmark' -perm -u+x | sort | while read -r b; do
  echo "== $b"
  "$b" "$@"
done
