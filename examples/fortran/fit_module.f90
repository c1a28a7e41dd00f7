! SPDX-License-Identifier: MIT
! fit_module: calling Korvath from modern Fortran through the explicit
! interfaces of module korvath.
!
! The program fits the known moment sets below with jnsn, fits the SU and SB
! sets again with sufit and sbfit, checks the SB moments of mom against a
! numerical integral, prints percentage points of the fitted SB curve, and
! stops with status 1 if any value differs from its known value by more than
! 1e-4 relative.
program fit_module
  use korvath
  implicit none

  type :: known_fit
    real(c_float) :: mean, sd, skew, kurt
    integer(c_int32_t) :: curve_type
    real(c_float) :: gamma, delta, lambda, xi
    integer(c_int32_t) :: fault
  end type known_fit

  ! -7 marks the outputs a rejected call must leave as the caller set them.
  type(known_fit), parameter :: cases(*) = [ &
    known_fit(1.0, 2.0, 0.5, 4.0, korvath_su, &
              -1.19140, 2.73906, 4.64287, -1.22738, 0), &
    known_fit(1.0, 2.0, 0.5, 2.5, korvath_sb, &
              0.694527, 0.998883, 10.2263, -2.67932, 0), &
    known_fit(1.0, 2.0, 0.5, -1.0, korvath_sl, &
              -15.1200, 6.09553, 1.0, -11.1091, 0), &
    known_fit(1.0, 2.0, 0.5, 1.255, korvath_two_point, &
              0.0, 0.378732, 3.56155, -0.561553, 0), &
    known_fit(1.0, 2.0, 0.005, 3.005, korvath_normal, &
              -0.5, 0.5, 0.0, 0.0, 0), &
    known_fit(1.0, 2.0, 0.5, 1.2, -7, 0.0, 0.0, 0.0, 0.0, 2), &
    known_fit(1.0, -1.0, 0.5, 3.0, -7, -7.0, -7.0, -7.0, -7.0, 1), &
    known_fit(0.0, 1.0, 0.1, 2.95, korvath_sl, &
              -102.095, 30.0191, 1.0, -30.0107, 3)]

  character(len=*), parameter :: family(5) = &
    [character(len=9) :: 'SL', 'SU', 'SB', 'normal', 'two-point']
  real(c_float), parameter :: percent(5) = [1.0, 5.0, 50.0, 95.0, 99.0]
  real(c_float), parameter :: zpts(5) = &
    [-2.326348, -1.644854, 0.0, 1.644854, 2.326348]

  type(known_fit) :: c
  integer(c_int32_t) :: curve_type, fault
  real(c_float) :: gamma, delta, lambda, xi, x, moments(6)
  real(c_float), parameter :: sb_gamma = 0.5, sb_delta = 1.2
  integer :: i, nbad

  nbad = 0
  write (*, '(a)') 'jnsn:'
  write (*, '(4a8, a11, 4a13, a6)') 'mean', 'sd', 'skew', 'kurt', 'family', &
    'gamma', 'delta', 'lambda', 'xi', 'fault'
  do i = 1, size(cases)
    c = cases(i)
    curve_type = -7
    gamma = -7.0
    delta = -7.0
    lambda = -7.0
    xi = -7.0
    call jnsn(mean=c%mean, sd=c%sd, skew=c%skew, kurt=c%kurt, &
              curve_type=curve_type, gamma=gamma, delta=delta, &
              lambda=lambda, xi=xi, fault=fault)
    write (*, '(4f8.3, a11, 4g13.6, i6)') c%mean, c%sd, c%skew, c%kurt, &
      family_name(curve_type), gamma, delta, lambda, xi, fault
    call check_int('curve_type', curve_type, c%curve_type)
    call check_int('fault', fault, c%fault)
    call check('gamma', gamma, c%gamma)
    call check('delta', delta, c%delta)
    call check('lambda', lambda, c%lambda)
    call check('xi', xi, c%xi)
  end do

  ! The direct fits give the same curves as jnsn for the same moments.
  c = cases(1)
  call sufit(c%mean, c%sd, c%skew, c%kurt, gamma, delta, lambda, xi)
  write (*, '(/, a, 4g13.6)') 'sufit:', gamma, delta, lambda, xi
  call check('sufit gamma', gamma, c%gamma)
  call check('sufit delta', delta, c%delta)
  call check('sufit lambda', lambda, c%lambda)
  call check('sufit xi', xi, c%xi)

  c = cases(2)
  call sbfit(c%mean, c%sd, c%skew, c%kurt, gamma, delta, lambda, xi, fault)
  write (*, '(a, 4g13.6, i6)') 'sbfit:', gamma, delta, lambda, xi, fault
  call check_int('sbfit fault', fault, 0)
  call check('sbfit gamma', gamma, c%gamma)
  call check('sbfit delta', delta, c%delta)
  call check('sbfit lambda', lambda, c%lambda)
  call check('sbfit xi', xi, c%xi)

  ! Percentage points of that SB curve, against its defining formula
  ! x = xi + lambda / (1 + exp(-(z - gamma) / delta)).
  write (*, '(/, a)') 'percentage points of the SB curve:'
  write (*, '(a8, a12)') 'percent', 'x'
  do i = 1, size(zpts)
    call subajv(x, zpts(i), korvath_sb, gamma, delta, lambda, xi, fault)
    write (*, '(f8.1, f12.5)') percent(i), x
    call check_int('subajv fault', fault, 0)
    call check('subajv x', x, &
               xi + lambda / (1.0 + exp(-(zpts(i) - gamma) / delta)))
  end do

  ! Two-point sets are not curves the transformations serve.
  call subajv(x, zpts(1), korvath_two_point, gamma, delta, lambda, xi, fault)
  call check_int('subajv fault for a two-point set', fault, 1)
  call check('subajv x for a two-point set', x, 0.0)

  ! The SB moments, against E[X**r] with X = 1 / (1 + exp(-(Z - g) / d)) and
  ! Z standard normal, integrated numerically.
  call mom(sb_gamma, sb_delta, moments, fault)
  write (*, '(/, a, 6g13.6)') 'mom:', moments
  call check_int('mom fault', fault, 0)
  do i = 1, 6
    call check('mom moment', moments(i), sb_moment(sb_gamma, sb_delta, i))
  end do

  if (nbad /= 0) then
    write (*, '(/, i0, a)') nbad, ' value(s) differ from the known values'
    stop 1
  end if
  write (*, '(/, a)') 'all values agree with the known values'

contains

  function family_name(curve_type) result(name)
    integer(c_int32_t), intent(in) :: curve_type
    character(len=9) :: name
    if (curve_type >= 1 .and. curve_type <= 5) then
      name = family(curve_type)
    else
      name = '-'
    end if
  end function family_name

  ! A miss is a difference of more than 1e-4 relative; a want of 0 allows
  ! 1e-5 absolute.
  subroutine check(name, got, want)
    character(len=*), intent(in) :: name
    real(c_float), intent(in) :: got, want
    if (.not. (abs(got - want) <= max(1.0e-4 * abs(want), 1.0e-5))) then
      write (*, '(3a, g14.6, a, g14.6)') '  ', name, ' is', got, &
        ', expected', want
      nbad = nbad + 1
    end if
  end subroutine check

  subroutine check_int(name, got, want)
    character(len=*), intent(in) :: name
    integer(c_int32_t), intent(in) :: got, want
    if (got /= want) then
      write (*, '(3a, i0, a, i0)') '  ', name, ' is ', got, ', expected ', want
      nbad = nbad + 1
    end if
  end subroutine check_int

  ! The r-th moment of the SB variate on (0, 1) by the trapezoidal rule over
  ! z in [-12, 12], in double precision.
  function sb_moment(g, d, r) result(m)
    real(c_float), intent(in) :: g, d
    integer, intent(in) :: r
    real(c_float) :: m
    integer, parameter :: dp = kind(1.0d0), n = 24000
    real(dp), parameter :: h = 24.0_dp / n
    real(dp) :: z, s, weight
    integer :: k
    s = 0.0_dp
    do k = 0, n
      z = -12.0_dp + k * h
      weight = merge(0.5_dp, 1.0_dp, k == 0 .or. k == n)
      s = s + weight * exp(-0.5_dp * z * z) &
        * (1.0_dp / (1.0_dp + exp(-(z - g) / d)))**r
    end do
    m = real(s * h / sqrt(8.0_dp * atan(1.0_dp)), c_float)
  end function sb_moment
end program fit_module
