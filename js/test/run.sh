#!/bin/sh
# SPDX-License-Identifier: MIT
#
# Runs the JavaScript package's tests under node --test: run.sh node PACKAGE
# (the package in Node) or run.sh browser PACKAGE (the page in headless
# Chromium, driven by playwright-core; KORVATH_CHROMIUM names another
# chromium than the one on the PATH). Exits 77 (skipped) naming what is
# missing: emscripten (no package was built), node, chromium or
# playwright-core (npm ci in js/).
set -eu
mode=$1
package=$2
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v node >/dev/null 2>&1; then
  echo "skipped: needs node (Debian's nodejs)"; exit 77
fi
if [ ! -f "$package/korvath_wasm.mjs" ]; then
  echo "skipped: $package was not built (needs Debian's emscripten)"; exit 77
fi
export KORVATH_JS_PACKAGE="$package"
if [ "$mode" = browser ]; then
  if [ -z "${KORVATH_CHROMIUM:-}" ] && ! command -v chromium >/dev/null 2>&1; then
    echo "skipped: needs chromium (Debian's chromium)"; exit 77
  fi
  if [ ! -d "$here/../node_modules/playwright-core" ]; then
    echo "skipped: needs playwright-core (npm ci in js/)"; exit 77
  fi
  exec node --test "$here/browser.test.mjs" "$here/hostile_browser.test.mjs"
fi
exec node --test "$here/package.test.mjs" "$here/hostile_package.test.mjs"
