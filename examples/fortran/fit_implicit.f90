! SPDX-License-Identifier: MIT
! fit_implicit: calling Korvath from Fortran the old way, with implicit
! interfaces. gfortran appends one underscore to an external name, so
! "call jnsn(...)" reaches jnsn_, and it passes every argument by reference,
! which is the library's own convention. Default real and integer are the
! library's 4-byte float and int32.
!
! The program fits the known moment sets below, prints a table, checks every
! parameter against its known value (1e-4 relative) and stops with status 1
! if one differs. It then turns normal percentage points into percentage
! points of the SU curve and checks them against the SU formula.
program fit_implicit
  implicit none
  external jnsn, subajv, subsnv

  integer, parameter :: ncase = 8
  real :: cmean(ncase), csd(ncase), cskew(ncase), ckurt(ncase)
  integer :: ctype(ncase), cfault(ncase)
  real :: cgamma(ncase), cdelta(ncase), clam(ncase), cxi(ncase)

  real :: mean, sd, skew, kurt, gamma, delta, xlam, xi
  integer :: itype, ifault, i, nbad
  real :: z, x, zback, xref
  real :: zpts(5)

  ! mean, sd, skew, kurt -> type, gamma, delta, lambda, xi, fault.
  ! Fault 1 writes nothing: the -7 sentinels below must survive. Fault 2
  ! zeroes the parameters and leaves the type alone.
  data cmean  / 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.0 /
  data csd    / 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, -1.0, 1.0 /
  data cskew  / 0.5, 0.5, 0.5, 0.5, 0.005, 0.5, 0.5, 0.1 /
  data ckurt  / 4.0, 2.5, -1.0, 1.255, 3.005, 1.2, 3.0, 2.95 /
  data ctype  / 2, 3, 1, 5, 4, -7, -7, 1 /
  data cfault / 0, 0, 0, 0, 0, 2, 1, 3 /
  data cgamma / -1.19140, 0.694527, -15.1200, 0.0, -0.5, 0.0, -7.0, -102.095 /
  data cdelta / 2.73906, 0.998883, 6.09553, 0.378732, 0.5, 0.0, -7.0, 30.0191 /
  data clam   / 4.64287, 10.2263, 1.0, 3.56155, 0.0, 0.0, -7.0, 1.0 /
  data cxi    / -1.22738, -2.67932, -11.1091, -0.561553, 0.0, 0.0, -7.0, -30.0107 /

  data zpts / -2.326348, -1.644854, 0.0, 1.644854, 2.326348 /

  nbad = 0
  write (*, '(a)') 'jnsn: mean sd skew kurt -> type gamma delta lambda xi fault'
  do i = 1, ncase
    mean = cmean(i)
    sd = csd(i)
    skew = cskew(i)
    kurt = ckurt(i)
    itype = -7
    gamma = -7.0
    delta = -7.0
    xlam = -7.0
    xi = -7.0
    ifault = -7
    call jnsn(mean, sd, skew, kurt, itype, gamma, delta, xlam, xi, ifault)
    write (*, '(4f8.3, i5, 4g14.6, i4)') mean, sd, skew, kurt, itype, gamma, &
      delta, xlam, xi, ifault
    if (itype /= ctype(i) .or. ifault /= cfault(i)) then
      write (*, '(a, i2, a, 2i4)') '  case', i, ': expected type, fault', &
        ctype(i), cfault(i)
      nbad = nbad + 1
    end if
    call check('gamma', gamma, cgamma(i), nbad)
    call check('delta', delta, cdelta(i), nbad)
    call check('lambda', xlam, clam(i), nbad)
    call check('xi', xi, cxi(i), nbad)
  end do

  ! Percentage points of the SU curve of the first case, by subajv, checked
  ! against x = xi + lambda sinh((z - gamma) / delta); subsnv takes each one
  ! back to its z.
  call jnsn(cmean(1), csd(1), cskew(1), ckurt(1), itype, gamma, delta, xlam, &
    xi, ifault)
  write (*, '(/, a)') 'subajv and subsnv on the SU curve: z -> x -> z'
  do i = 1, 5
    z = zpts(i)
    call subajv(x, z, itype, gamma, delta, xlam, xi, ifault)
    call subsnv(zback, x, itype, gamma, delta, xlam, xi, ifault)
    write (*, '(3f12.5, i4)') z, x, zback, ifault
    xref = xi + xlam * sinh((z - gamma) / delta)
    call check('x', x, xref, nbad)
    call check('z', zback, z, nbad)
    if (ifault /= 0) nbad = nbad + 1
  end do

  if (nbad /= 0) then
    write (*, '(/, i0, a)') nbad, ' value(s) differ from the known values'
    stop 1
  end if
  write (*, '(/, a)') 'all values agree with the known values'
end program fit_implicit

! Counts a miss when got differs from want by more than 1e-4 relative; a
! want of 0 allows 1e-5 absolute.
subroutine check(name, got, want, nbad)
  implicit none
  character(len=*), intent(in) :: name
  real, intent(in) :: got, want
  integer, intent(inout) :: nbad
  if (.not. (abs(got - want) <= max(1.0e-4 * abs(want), 1.0e-5))) then
    write (*, '(3a, g14.6, a, g14.6)') '  ', name, ' is', got, ', expected', want
    nbad = nbad + 1
  end if
end subroutine check
