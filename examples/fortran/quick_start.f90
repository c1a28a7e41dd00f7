! SPDX-License-Identifier: MIT
program quick_start
  implicit none
  external jnsn, subajv
  real :: mean, sd, skew, kurt, gamma, delta, xlam, xi, z, x
  integer :: itype, ifault

  mean = 10.0
  sd = 2.0
  skew = 0.5
  kurt = 3.5
  call jnsn(mean, sd, skew, kurt, itype, gamma, delta, xlam, xi, ifault)
  if (ifault == 1 .or. ifault == 2) stop 1

  z = 1.644854
  call subajv(x, z, itype, gamma, delta, xlam, xi, ifault)
  print '(a, i2, a, f10.4)', 'type', itype, ', 95 % point', x
end program quick_start
