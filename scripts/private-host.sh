# Sourced by the scripts that run the driver against a test host of their own (demo.sh,
# bench-odbc.sh, soak.sh): a private unixODBC configuration, Windows directory and test host,
# all inside one folder, so that nothing of the user's own configuration is read or changed.
#
#   private_setup FOLDER [DIST]   exports ODBCSYSINI, ODBCINI and DVODBC_WINDIR for FOLDER and
#                                 registers the driver (DV/ODBC R/O) of DIST (build/dist) there
#   private_host_start ARGS...    starts DIST/dvtesthost (user DEMO, password in
#                                 $host_password) with ARGS, waits until it serves; $host_pid
#   private_host_stop             stops it
#   private_data_source DSN DATABASE
#                                 adds a data source for the host through the setup library's
#                                 ConfigDSN (SQLConfigDataSource)

private_setup() {
  private_folder=$1
  private_dist=${2:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/dist}
  export ODBCSYSINI=$private_folder ODBCINI=$private_folder/odbc.ini DVODBC_WINDIR=$private_folder/windir
  mkdir -p -m 700 "$private_folder/windir" "$private_folder/host"
  cat > "$private_folder/odbcinst.ini" <<INI
[DV/ODBC R/O]
Description=DV/ODBC read-only driver for DB2/400
Driver=$private_dist/libdvodbc32.so
Setup=$private_dist/libdvodbs32.so
INI
  : > "$private_folder/odbc.ini"
  # The APPC stand-ins translate with the host's CCSID; the host's own line (its address) is
  # written by its --register.
  printf '[Options]\nHostCcsid=37\n' > "$private_folder/windir/APPC.INI"
}

private_host_start() {
  host_password=$(/usr/bin/python3 -c \
    'import secrets; print("".join(secrets.choice("ABCDEFGHJKLMNPQRSTUVWXYZ23456789") for _ in range(10)))')
  (umask 077; cat > "$private_folder/host/testhost.ini" <<INI
[Host]
SystemName=TESTHOST
RdbName=TESTHOST
Ccsid=37
Port=0
Database=testhost.db
[Users]
DEMO=$host_password
INI
  )
  "$private_dist/dvtesthost" --config "$private_folder/host/testhost.ini" --port 0 --register "$@" \
    >"$private_folder/host/log" 2>&1 &
  host_pid=$!
  for _ in $(seq 600); do
    grep -q 'serves DRDA' "$private_folder/host/log" && return 0
    if ! kill -0 "$host_pid" 2>/dev/null; then
      cat "$private_folder/host/log" >&2
      host_pid=
      return 1
    fi
    sleep 0.1
  done
  echo "the test host did not start" >&2
  return 1
}

private_host_stop() {
  if [ -n "${host_pid:-}" ]; then
    kill "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
    host_pid=
  fi
}

private_data_source() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import ctypes, sys
attributes = ["DSN=" + sys.argv[1], "Description=the test host", "Server=TESTHOST", "Database=" + sys.argv[2],
              "SelectQueryType=0 - Automatic", "RDBName=TESTHOST", "APPCRouter=1 - DV/Router", "CodePage=37",
              "SDK=0 - No SDK"]
ODBC_ADD_DSN = 1
installer = ctypes.CDLL("libodbcinst.so.2")
if not installer.SQLConfigDataSource(None, ODBC_ADD_DSN, b"DV/ODBC R/O", ("\0".join(attributes) + "\0\0").encode()):
    raise SystemExit("SQLConfigDataSource did not add the data source " + sys.argv[1])
PY
}
