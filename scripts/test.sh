#!/usr/bin/env bash
# The test command: setup, build, run every test.
#   scripts/test.sh             normal build in build/
#   scripts/test.sh --sanitize  ASan + UBSan build in build-asan/
#   scripts/test.sh --fuzz      libFuzzer targets (clang) in build-fuzz/, each run for a bounded time
set -euo pipefail
cd "$(dirname "$0")/.."

mode=normal
case "${1:-}" in
  --sanitize) mode=sanitize ;;
  --fuzz) mode=fuzz ;;
  "") ;;
  *) echo "usage: $0 [--sanitize|--fuzz]" >&2; exit 2 ;;
esac

scripts/setup.sh

jobs=$(nproc)
case $mode in
  normal)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDVODBC_WERROR=ON
    cmake --build build -j "$jobs"
    ctest --test-dir build --output-on-failure -j "$jobs" -LE fuzz
    ;;
  sanitize)
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDVODBC_SANITIZE=ON -DDVODBC_BENCHMARKS=OFF -DDVODBC_WERROR=ON
    cmake --build build-asan -j "$jobs"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE fuzz
    ;;
  fuzz)
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDVODBC_FUZZ=ON -DDVODBC_WERROR=ON
    cmake --build build-fuzz -j "$jobs" --target fuzzers
    # Every target at once, each for its own budget (at least DVODBC_FUZZ_SECONDS): the wall time
    # is that of the longest target, whatever the number of cores.
    targets=$(ctest --test-dir build-fuzz -N -L fuzz | sed -n 's/^Total Tests: //p')
    start=$SECONDS
    if ! ctest --test-dir build-fuzz --output-on-failure -j "${targets:-$jobs}" -L fuzz; then
      # A failing target's own report is deep in the output above: repeat its last words here.
      echo "fuzzing failed after $((SECONDS - start)) s; what the failing targets reported:"
      grep -h -E -A3 'ERROR:|SUMMARY:|terminate called|what\(\):|runtime error:|deadly signal' \
        build-fuzz/Testing/Temporary/LastTest.log | head -n 60 || true
      find build-fuzz -maxdepth 3 -newer build-fuzz/CTestTestfile.cmake \
        \( -name '*-crash-*' -o -name '*-timeout-*' -o -name '*-leak-*' -o -name '*-oom-*' \) -print
      exit 1
    fi
    echo "fuzzing: ${targets:-?} targets in $((SECONDS - start)) s"
    ;;
esac
