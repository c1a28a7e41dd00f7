# SPDX-License-Identifier: MIT
import korvath

curve = korvath.fit(mean=10.0, sd=2.0, skew=0.5, kurt=3.5)
print(curve)
print("95 % point:", round(curve.ppf(0.95), 4))
print("P(X <= 12):", round(curve.cdf(12.0), 4))
print("quartiles:", curve.ppf([0.25, 0.5, 0.75]).round(4))
print("kurtosis (beta2, 3 for the normal):", round(curve.kurtosis(), 4))
print("five variates:", curve.rvs(5, random_state=1).round(3))
