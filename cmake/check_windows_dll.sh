#!/bin/sh
# check_windows_dll.sh <objdump> <dll> <export list>
# Checks a Windows DLL of the build: a 32-bit x86 image whose export table is
# exactly the names of the export list (one a line, # comments), and which
# imports nothing but the system's own DLLs.
set -eu
objdump="$1" dll="$2" list="$3"
system_dlls="KERNEL32.dll USER32.dll WINMM.DLL CRYPT32.dll RPCRT4.dll msvcrt.dll ADVAPI32.dll"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$objdump" -f "$dll" > "$work/header"
grep -q "file format pei-i386" "$work/header" || { echo "$dll: not a 32-bit PE image"; cat "$work/header"; exit 1; }
grep -q "architecture: i386," "$work/header" || { echo "$dll: not built for i386"; exit 1; }

"$objdump" -p "$dll" > "$work/private"
sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' "$work/private" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort > "$work/exported"
grep -E '^[A-Za-z_]' "$list" | sort > "$work/listed"
if ! cmp -s "$work/exported" "$work/listed"; then
  echo "$dll: the export table differs from $list (< exported, > listed):"
  diff "$work/exported" "$work/listed" || true
  exit 1
fi

status=0
for imported in $(sed -n 's/^[[:space:]]*DLL Name: //p' "$work/private"); do
  case " $system_dlls " in
    *" $imported "*) ;;
    *) echo "$dll imports $imported, which is not a system DLL"; status=1 ;;
  esac
done
[ "$status" -eq 0 ] && echo "$dll: 32-bit, $(wc -l < "$work/listed") exports equal to the list, imports only system DLLs"
exit "$status"
