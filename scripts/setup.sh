#!/usr/bin/env bash
# Installs every Debian package that the build and the tests need. Idempotent: quick when all are present.
#   scripts/setup.sh          the build and the tests
#   scripts/setup.sh --bench  also the other drivers and servers the ODBC benchmark compares with
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config bison
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  unixodbc unixodbc-dev odbcinst
  libsqlite3-dev sqlite3
  qt6-base-dev fonts-dejavu-core
  python3 python3-pyodbc libdbd-odbc-perl
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(libsqliteodbc odbc-postgresql postgresql)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
