#!/bin/sh
# read_on_linux.sh <sqlcipher program> <database> <password>
# The database Keepbook.dll wrote under Wine opens with the Linux sqlcipher
# program, holds the row the host test wrote, and its address-book password
# only in sealed form.
set -eu
program="$1" database="$2" password="$3"
rows="$(printf "PRAGMA key = '%s';\nSELECT Event, IP FROM log WHERE IP = '10.1.2.3';\n" "$password" | "$program" -batch "$database")"
if [ "$rows" != "Written on Windows|10.1.2.3" ]; then
  echo "$database: expected the row written on Windows, got: $rows"
  exit 1
fi
password_column="$(printf "PRAGMA key = '%s';\nSELECT Password FROM addressbook;\n" "$password" | "$program" -batch "$database")"
case "$password_column" in
  '$keepbook$1$'?*) ;;
  *) echo "$database: the address-book password is not sealed: $password_column"; exit 1 ;;
esac
if printf '%s' "${password_column#'$keepbook$1$'}" | base64 -d | grep -aq s3cret; then
  echo "$database: the sealed password holds the clear one"
  exit 1
fi
echo "$database opens on Linux with the row written on Windows and the password sealed"
