#!/usr/bin/env bash
# The ODBC read benchmark: one C client (tests/bench/OdbcReadBench.c) reads one table of
# 200,000 rows and 8 columns through unixODBC from three drivers, with the same query text:
# ours against a test host of its own (the file BENCH/ROWS8 made with dvtesthost --bench-rows),
# the SQLite ODBC driver and psqlODBC against a private PostgreSQL cluster started on loopback
# for the run. Two modes: every column bound, and SQLGetData per column. Prints the best of
# several runs for each driver and mode.
#
#   scripts/bench-odbc.sh [ROWS] [RUNS]        (also: scripts/bench.sh odbc)
#
# Nothing outside one temporary folder is changed, and nothing is left running.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/private-host.sh
rows=${1:-200000}
runs=${2:-5}

scripts/setup.sh --bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j "$(nproc)" --target odbc_read_bench dv_runtime >/dev/null

work=$(mktemp -d /tmp/dvodbc-bench.XXXXXX)
pids=()
cleanup() {
  private_host_stop
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -f "$work/pg/postmaster.pid" ]; then pg_as "$pgbin/pg_ctl" -D "$work/pg" -m immediate stop >/dev/null 2>&1 || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

client=build-bench/tests/bench/odbc_read_bench
query="SELECT ID, SMALL, AMOUNT, COUNTER, CODE, NAME, DAY, STAMP FROM ROWS8 WHERE ID > 0"
odbclib=/usr/lib/x86_64-linux-gnu/odbc
private_setup "$work" "$PWD/build-bench/dist"
cat >> "$work/odbcinst.ini" <<INI
[SQLite3]
Driver=$odbclib/libsqlite3odbc.so
[PostgreSQL]
Driver=$odbclib/psqlodbca.so
INI

# The rows, the same on every side: row i of 1..ROWS.
#   ID i; SMALL i mod 20001 - 10000; AMOUNT (i*7919 mod 10^9) cents, negative when 3 divides i;
#   COUNTER i*104729 mod 10^9; CODE 'C' and i in 9 digits; NAME 'Customer <i> of the benchmark';
#   DAY 2000-01-01 + (i mod 10000) days; STAMP 2001-01-01 00:00:00 + 61*i seconds and
#   (37*i mod 10^6) microseconds.
echo "== preparing $rows rows"
sqlite3 "$work/bench.db" <<SQL
CREATE TABLE ROWS8 (ID INTEGER NOT NULL, SMALL SMALLINT, AMOUNT DECIMAL(11,2), COUNTER NUMERIC(9,0),
                    CODE CHAR(10), NAME VARCHAR(40), DAY DATE, STAMP TIMESTAMP);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
INSERT INTO ROWS8 SELECT i, i % 20001 - 10000,
  printf('%s%d.%02d', CASE WHEN i % 3 = 0 THEN '-' ELSE '' END, (i * 7919 % 1000000000) / 100, (i * 7919 % 1000000000) % 100),
  i * 104729 % 1000000000, printf('C%09d', i), 'Customer ' || i || ' of the benchmark',
  date('2000-01-01', '+' || (i % 10000) || ' days'),
  strftime('%Y-%m-%d %H:%M:%S', '2001-01-01 00:00:00', '+' || (61 * i) || ' seconds') || printf('.%06d', 37 * i % 1000000)
FROM n;
SQL
printf '[sqlite]\nDriver=SQLite3\nDatabase=%s\n' "$work/bench.db" >> "$work/odbc.ini"

pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
pg_as() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
mkdir -p "$work/pg" "$work/pgsock"
if [ "$(id -u)" -eq 0 ]; then chown postgres "$work/pg" "$work/pgsock"; chmod 755 "$work"; fi
pg_as "$pgbin/initdb" -D "$work/pg" -A trust -U bench >/dev/null
pgport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
pg_as "$pgbin/pg_ctl" -D "$work/pg" -w -l "$work/pg/server.log" \
  -o "-c listen_addresses=127.0.0.1 -p $pgport -k $work/pgsock -c fsync=off" start >/dev/null
psql -q -h 127.0.0.1 -p "$pgport" -U bench -d postgres <<SQL
CREATE TABLE ROWS8 (ID INTEGER NOT NULL, SMALL SMALLINT, AMOUNT DECIMAL(11,2), COUNTER NUMERIC(9,0),
                    CODE CHAR(10), NAME VARCHAR(40), DAY DATE, STAMP TIMESTAMP);
INSERT INTO ROWS8 SELECT i, i % 20001 - 10000,
  (CASE WHEN i % 3 = 0 THEN -1 ELSE 1 END) * (i::bigint * 7919 % 1000000000) / 100.0,
  i::bigint * 104729 % 1000000000, 'C' || lpad(i::text, 9, '0'), 'Customer ' || i || ' of the benchmark',
  date '2000-01-01' + i % 10000,
  timestamp '2001-01-01 00:00:00' + make_interval(secs => 61 * i) + make_interval(secs => (37 * i % 1000000) / 1e6)
FROM generate_series(1, $rows) AS i;
SQL
printf '[postgres]\nDriver=PostgreSQL\nServername=127.0.0.1\nPort=%s\nDatabase=postgres\nUsername=bench\nUseDeclareFetch=0\n' \
  "$pgport" >> "$work/odbc.ini"

# Ours: the test host with the same rows in BENCH/ROWS8, the data source's default library BENCH.
private_host_start --bench-rows "$rows"
private_data_source dvodbc BENCH

run() {  # name connection-string mode
  printf '%-10s %-8s ' "$1" "$3"
  "$client" "$2" "$query" "$3" "$runs"
}

echo "== $rows rows x 8 columns, best of $runs runs"
for mode in bind getdata; do
  run dvodbc "DSN=dvodbc;UID=DEMO;PWD=$host_password" "$mode"
  run sqlite "DSN=sqlite" "$mode"
  run postgres "DSN=postgres" "$mode"
done
