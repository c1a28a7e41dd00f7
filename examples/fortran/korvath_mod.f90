! SPDX-License-Identifier: MIT
! korvath: explicit interfaces to the Korvath routines for modern Fortran.
!
! Each interface binds to the library's exported name, so the compiler checks
! every call's argument count, kinds and intents, and keyword arguments work:
!
!   use korvath
!   call jnsn(mean, sd, skew, kurt, curve_type, gamma, delta, lambda, xi, fault)
!
! Every argument is passed by reference (no VALUE attribute), as the library
! expects. Scalars are real(c_float) and integer(c_int32_t). The truth values
! of mom and sbfit are integer(c_int32_t) as well, 0 for false and 1 for
! true; they are not logical(c_bool), which is one byte.
!
! Outputs that a rejected call leaves as the caller set them are declared
! intent(inout), so that their values are defined across the call:
! curve_type and the four parameters of jnsn (fault 1; curve_type also on
! fault 2), the parameters of sbfit and the moments of mom.
module korvath
  use, intrinsic :: iso_c_binding, only: c_float, c_int32_t
  implicit none
  private

  public :: c_float, c_int32_t
  public :: jnsn, mom, sbfit, subajv, subsnv, sufit

  ! Curve families, the values of curve_type.
  integer(c_int32_t), parameter, public :: korvath_sl = 1
  integer(c_int32_t), parameter, public :: korvath_su = 2
  integer(c_int32_t), parameter, public :: korvath_sb = 3
  integer(c_int32_t), parameter, public :: korvath_normal = 4
  integer(c_int32_t), parameter, public :: korvath_two_point = 5

  interface
    ! Fit a Johnson curve to mean, sd, skew (signed sqrt of beta1) and kurt
    ! (beta2; negative: fit from the first three moments). fault: 0 fitted,
    ! 1 sd < 0, 2 impossible moments, 3 a substitute for a failed SB fit.
    subroutine jnsn(mean, sd, skew, kurt, curve_type, gamma, delta, lambda, &
                    xi, fault) bind(C, name="jnsn_")
      import :: c_float, c_int32_t
      real(c_float), intent(in) :: mean, sd, skew, kurt
      integer(c_int32_t), intent(inout) :: curve_type
      real(c_float), intent(inout) :: gamma, delta, lambda, xi
      integer(c_int32_t), intent(out) :: fault
    end subroutine jnsn

    ! The first six moments about the origin of the SB variate on (0, 1).
    subroutine mom(gamma, delta, moments, fault) bind(C, name="mom_")
      import :: c_float, c_int32_t
      real(c_float), intent(in) :: gamma, delta
      real(c_float), intent(inout) :: moments(6)
      integer(c_int32_t), intent(out) :: fault
    end subroutine mom

    ! Fit an SB curve (curve type 3) to four moments.
    subroutine sbfit(mean, sd, skew, kurt, gamma, delta, lambda, xi, fault) &
        bind(C, name="sbfit_")
      import :: c_float, c_int32_t
      real(c_float), intent(in) :: mean, sd, skew, kurt
      real(c_float), intent(inout) :: gamma, delta, lambda, xi
      integer(c_int32_t), intent(out) :: fault
    end subroutine sbfit

    ! The Johnson variate x for a normal variate z. fault 1: curve_type not
    ! 1 to 4, and x is 0.
    subroutine subajv(x, z, curve_type, gamma, delta, lambda, xi, fault) &
        bind(C, name="subajv_")
      import :: c_float, c_int32_t
      real(c_float), intent(out) :: x
      real(c_float), intent(in) :: z
      integer(c_int32_t), intent(in) :: curve_type
      real(c_float), intent(in) :: gamma, delta, lambda, xi
      integer(c_int32_t), intent(out) :: fault
    end subroutine subajv

    ! The normal variate z for a Johnson variate x. fault 1: curve_type not
    ! 1 to 4; 2: x outside the range of an SL or SB curve. z is 0 on a fault.
    subroutine subsnv(z, x, curve_type, gamma, delta, lambda, xi, fault) &
        bind(C, name="subsnv_")
      import :: c_float, c_int32_t
      real(c_float), intent(out) :: z
      real(c_float), intent(in) :: x
      integer(c_int32_t), intent(in) :: curve_type
      real(c_float), intent(in) :: gamma, delta, lambda, xi
      integer(c_int32_t), intent(out) :: fault
    end subroutine subsnv

    ! Fit an SU curve to four moments; no fault argument, moments with no SU
    ! curve give NaN or infinite outputs.
    subroutine sufit(mean, sd, skew, kurt, gamma, delta, lambda, xi) &
        bind(C, name="sufit_")
      import :: c_float
      real(c_float), intent(in) :: mean, sd, skew, kurt
      real(c_float), intent(out) :: gamma, delta, lambda, xi
    end subroutine sufit
  end interface
end module korvath
