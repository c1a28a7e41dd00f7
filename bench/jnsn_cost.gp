# SPDX-License-Identifier: MIT
# The chart docs/jnsn_cost.png: ns per call of jnsn_ over the moment plane,
# from the output of jnsn_map (columns b1 kurt ns region).
#   gnuplot -e "data='map.txt'; png='docs/jnsn_cost.png'" bench/jnsn_cost.gp
set terminal pngcairo size 1400,1000 font "DejaVu Sans,13"
set output png

set title "jnsn\\_: ns per call over the moment plane (mean 0, sd 1, skew ≥ 0; one core)"
set xlabel "β₁ = skew²"
set ylabel "β₂ = kurt"
set xrange [-0.05:9.05]
set yrange [0.875:30.125]
set xtics 1
set ytics 2
set tics out nomirror
set border 3
set logscale cb
set cbrange [10:100000]
# One unit along the whole colour bar: ns, on a logarithmic scale.
set cbtics ("10" 10, "100" 100, "1 000" 1000, "10 000" 10000, "100 000" 100000)
set cblabel "ns per call (logarithmic scale)"
set palette defined (0 "#f7fbff", 1 "#c6dbef", 2 "#6baed6", 3 "#fd8d3c", 4 "#d7301f", 5 "#67000d")
set key inside left top Left reverse box opaque

# The boundary line kurt = b1 + 1 and the lognormal line, with w in [1, 1.7]:
#   b1 = (w - 1)(w + 2)², kurt = w⁴ + 2w³ + 3w² - 3.
set parametric
set trange [0:1]
set samples 500
w(t) = 1 + 0.7 * t
plot data using 1:2:3 with image notitle, \
     9 * t, 9 * t + 1 with lines lw 2 lc rgb "black" title "boundary line kurt = skew² + 1", \
     (w(t) - 1) * (w(t) + 2)**2, w(t)**4 + 2 * w(t)**3 + 3 * w(t)**2 - 3 \
       with lines lw 2 dt 2 lc rgb "black" title "lognormal line (SB below, SU above)"
