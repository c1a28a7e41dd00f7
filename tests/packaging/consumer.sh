#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the built library into a temporary prefix, then builds and runs a
# small consumer against it twice: with find_package(Korvath) and with
# pkg-config.
# Usage: consumer.sh BUILD_DIR CONSUMER_SOURCE_DIR WORK_DIR
set -eu
build=$1 consumer=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(find "$prefix" -name 'libkorvath.so.1' -printf '%h\n' | head -n 1)
for link in libkorvath.so libkorvath.so.1; do
  [ -L "$libdir/$link" ] || { echo "missing symlink $link"; exit 1; }
done

echo "== find_package(Korvath)"
cmake -S "$consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer"
"$work/cmake/consumer_curves"
"$work/cmake/consumer_cpp"

echo "== pkg-config"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
version=$(pkg-config --modversion korvath)
echo "korvath.pc version $version"
# shellcheck disable=SC2046
cc -std=c99 -o "$work/consumer-pc" "$consumer/consumer.c" \
  $(pkg-config --cflags --libs korvath) -Wl,-rpath,"$libdir"
"$work/consumer-pc"
# shellcheck disable=SC2046
cc -std=c99 -o "$work/consumer-curves-pc" "$consumer/consumer_curves.c" \
  $(pkg-config --cflags --libs korvath_curves) -Wl,-rpath,"$libdir"
"$work/consumer-curves-pc"
