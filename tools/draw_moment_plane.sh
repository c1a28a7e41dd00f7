#!/bin/sh
# SPDX-License-Identifier: MIT
# Draws docs/moment_plane.png: the curve family that jnsn_ fits at each point
# of the (skew^2, kurt) plane, the boundary line, the lognormal line and the
# points where a substitute curve was fitted (fault 3).
#
#   tools/draw_moment_plane.sh [BUILD_DIR [OUTPUT_PNG]]
#
# BUILD_DIR is a configured and built tree (default: build/default); the
# sweep is its tools/moment_plane. Needs gnuplot with the pngcairo terminal
# (Debian: gnuplot-nox).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
png=${2:-$root/docs/moment_plane.png}
program=$build/tools/moment_plane

if [ ! -x "$program" ]; then
  echo "no $program: build the tree first" >&2
  exit 1
fi
command -v gnuplot >/dev/null || { echo "gnuplot not found" >&2; exit 1; }

csv=$(mktemp "${TMPDIR:-/tmp}/moment_plane.XXXXXX")
trap 'rm -f "$csv"' EXIT
"$program" "$csv"
mkdir -p "$(dirname "$png")"

gnuplot <<EOF
set terminal pngcairo size 1400,1000 font "DejaVu Sans,13"
set output "$png"
set datafile separator comma

set title "The Johnson curve family jnsn\\\\_ fits across the moment plane (mean 0, sd 1, skew ≥ 0)"
set xlabel "β₁ = skew²"
set ylabel "β₂ = kurt"
set xrange [-0.0125:9.0125]
set yrange [0.95:30.05]
set xtics 1
set ytics 2
set mxtics 2
set mytics 2
set key inside left top Left reverse box opaque spacing 1.2 samplen 4 width 1
set tics out nomirror
set border 3

# Fill colours by curve type; 0 is the point with no distribution (fault 2).
colour(t) = t == 1 ? 0xd7301f : t == 2 ? 0xfdd49e : t == 3 ? 0x9ecae1 : \
            t == 4 ? 0x238b45 : t == 5 ? 0x8c6d31 : 0xd9d9d9
red(c) = (c >> 16) & 255
green(c) = (c >> 8) & 255
blue(c) = c & 255

# Both lines are drawn as curves of t in [0, 1]. The boundary line is
# kurt = skew² + 1; the lognormal line has w >= 1 as its parameter, here
# w = 1 + 0.7 t (w = 1.7 is past skew² = 9):
#   skew² = (w - 1)(w + 2)², kurt = w⁴ + 2w³ + 3w² - 3.
set parametric
set trange [0:1]
set samples 500
w(t) = 1 + 0.7 * t
lb1(w) = (w - 1) * (w + 2)**2
lkurt(w) = w**4 + 2*w**3 + 3*w**2 - 3

plot "$csv" skip 1 using 1:2:(red(colour(\$3))):(green(colour(\$3))):(blue(colour(\$3))) \
       with rgbimage notitle, \
     keyentry with boxes fill solid border lc rgb "#000000" fc rgb "#fdd49e" title "SU, unbounded", \
     keyentry with boxes fill solid border lc rgb "#000000" fc rgb "#9ecae1" title "SB, bounded", \
     keyentry with boxes fill solid border lc rgb "#000000" fc rgb "#d7301f" title "SL, lognormal", \
     keyentry with boxes fill solid border lc rgb "#000000" fc rgb "#8c6d31" title "two-point", \
     keyentry with boxes fill solid border lc rgb "#000000" fc rgb "#238b45" title "normal", \
     keyentry with boxes fill solid border lc rgb "#000000" fc rgb "#d9d9d9" title "impossible (fault 2)", \
     "$csv" skip 1 using 1:(\$4 == 3 ? \$2 : NaN) with points pt 7 ps 0.2 lc rgb "#000000" \
       title "substitute curve (fault 3)", \
     9 * t, 9 * t + 1 with lines lw 1.5 lc rgb "#000000" title "boundary line kurt = skew² + 1", \
     lb1(w(t)), lkurt(w(t)) with lines lw 2 dt (6,4) lc rgb "#000000" title "lognormal line", \
     "+" using (0):(3) every ::0::0 with points pt 7 ps 1.5 lc rgb "#238b45" title "normal point"
EOF
echo "wrote $png"
