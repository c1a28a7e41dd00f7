import korvath

curve = korvath.fit(mean=10.0, sd=2.0, skew=0.5, kurt=3.5)
print(curve)
print("95 % point:", round(curve.ppf(0.95), 4))
print("P(X <= 12):", round(curve.cdf(12.0), 4))
print("five variates:", [round(x, 3) for x in curve.rvs(5, seed=1)])
