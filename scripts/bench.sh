#!/usr/bin/env bash
# Builds (Release) and runs every Google Benchmark program of the project.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$(nproc)"
find build-bench -type f -name '*_benchmark' -perm -u+x | sort | while read -r b; do
  echo "== $b"
  "$b" "$@"
done
