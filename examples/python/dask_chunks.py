# SPDX-License-Identifier: MIT
# The distribution functions of a curve work block by block on a Dask array:
# each block is one call of the compiled curve library.
import dask.array as da

import korvath

curve = korvath.fit(mean=10.0, sd=2.0, skew=0.5, kurt=3.5)
x = da.random.RandomState(1).normal(10.0, 2.0, size=4_000_000,
                                   chunks=500_000)
z = curve.normal_score(x)  # lazy: a Dask array with the chunks of x
print(type(z).__name__, z.chunks[0][:2], "...")
print("share of x above the 95 % point:",
      round(float((curve.sf(x) < 0.05).mean().compute()), 4))
