#!/usr/bin/env bash
# The soak run: CYCLES connect, query, fetch-all, disconnect cycles of one process through
# unixODBC against a test host of its own (tests/bench/OdbcSoak.c). At cycle 100, at every
# tenth of the run and at the end it prints the client's resident size and descriptors and the
# host's open conversations (its connected sockets), which must not grow.
#
#   scripts/soak.sh [CYCLES]      (default 10000)
#
# Nothing outside one temporary folder is changed, and nothing is left running.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/private-host.sh
cycles=${1:-10000}

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDVODBC_WERROR=ON >/dev/null
cmake --build build -j "$(nproc)" --target odbc_soak dv_runtime >/dev/null

work=$(mktemp -d /tmp/dvodbc-soak.XXXXXX)
cleanup() {
  private_host_stop
  rm -rf "$work"
}
trap cleanup EXIT

private_setup "$work"
private_host_start
private_data_source SOAK QIWS

# The host's connected sockets, one per open conversation: the established TCP connections on
# its port (the fourth field of /proc/net/tcp is the state, 01 established).
port_hex=$(printf '%04X' "$(sed -n 's/.*serves DRDA on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/host/log")")
export SOAK_PROBE="awk '\$2 ~ /:$port_hex\$/ && \$4 == \"01\" { n++ } END { printf \" host_conversations=%d\\n\", n }' /proc/net/tcp"
query="SELECT CUSNUM, LSTNAM, INIT, STREET, CITY, STATE, ZIPCOD, CDTLMT, CHGCOD, BALDUE, CDTDUE FROM QCUSTCDT WHERE CUSNUM > 0 ORDER BY CUSNUM"
echo "== $cycles cycles of: $query"
build/tests/bench/odbc_soak "DSN=SOAK;UID=DEMO;PWD=$host_password" "$query" "$cycles"
