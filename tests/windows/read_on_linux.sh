#!/bin/sh
# read_on_linux.sh <sqlcipher program> <database> <password>
# The database Keepbook.dll wrote under Wine opens with the Linux sqlcipher
# program and holds the row the host test wrote.
set -eu
program="$1" database="$2" password="$3"
rows="$(printf "PRAGMA key = '%s';\nSELECT Event, IP FROM log WHERE IP = '10.1.2.3';\n" "$password" | "$program" -batch "$database")"
if [ "$rows" != "Written on Windows|10.1.2.3" ]; then
  echo "$database: expected the row written on Windows, got: $rows"
  exit 1
fi
echo "$database opens on Linux with the row written on Windows"
