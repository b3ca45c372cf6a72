#!/usr/bin/env bash
# The demo: builds the driver, starts the test host with its sample library on a free loopback
# port, registers the driver and a data source in a private unixODBC configuration, runs a
# query through isql and prints the rows. Everything it writes lies in one temporary folder:
# the user's own ODBC configuration, Windows directory and test host data stay as they are.
#
#   scripts/demo.sh          run the query, then stop the host and remove the folder
#   scripts/demo.sh --keep   leave the host running and print how to go on by hand
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/private-host.sh

keep=0
case "${1:-}" in
  --keep) keep=1 ;;
  "") ;;
  *) echo "usage: $0 [--keep]" >&2; exit 2 ;;
esac

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDVODBC_WERROR=ON >/dev/null
cmake --build build -j "$(nproc)" >/dev/null

work=$(mktemp -d /tmp/dvodbc-demo.XXXXXX)
cleanup() {
  private_host_stop
  rm -rf "$work"
}
trap cleanup EXIT

private_setup "$work"
private_host_start
private_data_source AS400 QIWS

query="SELECT CUSNUM, LSTNAM, INIT, CITY, STATE, BALDUE FROM QCUSTCDT WHERE BALDUE > 0 ORDER BY CUSNUM"
echo "== $query"
echo "$query" | isql -v -b AS400 DEMO "$host_password"

if [ "$keep" -eq 1 ]; then
  trap - EXIT
  cat <<TEXT

The test host (process $host_pid) goes on serving; it and this configuration live in $work.
To go on by hand:

  export ODBCSYSINI=$work ODBCINI=$work/odbc.ini
  export DVODBC_WINDIR=$work/windir
  isql -v AS400 DEMO $host_password

Stop the host and remove the folder with: kill $host_pid && rm -rf $work
TEXT
fi
