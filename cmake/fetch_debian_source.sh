#!/bin/sh
# fetch_debian_source.sh <work folder> <package[=version]> <target folder>
# Fetches a Debian source package with apt-get source (from the deb-src
# entries tools/install_packages adds) and unpacks it, with Debian's
# patches applied, into the target folder; then touches <target folder>.stamp
# (the unpacked files keep their old times, which make would take as stale).
set -eu
work="$1" package="$2" target="$3"
download="$work/download-${package%%=*}"
rm -rf "$download" "$target" "$target.stamp"
mkdir -p "$download"
cd "$download"
apt-get source -qq --download-only "$package"
dpkg-source --no-check -x ./*.dsc "$target" > /dev/null
touch "$target.stamp"
