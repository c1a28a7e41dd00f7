// SPDX-License-Identifier: MIT
// The general moment fit: the Johnson family for four moments, and its curve.
#pragma once

#include "core/frame/types.hpp"

namespace korvath {

// Fault codes of the general fit.
constexpr int32 select_ok = KORVATH_JNSN_OK;
constexpr int32 select_negative_sd = KORVATH_JNSN_NEGATIVE_SD;
constexpr int32 select_impossible = KORVATH_JNSN_IMPOSSIBLE;
constexpr int32 select_substitute = KORVATH_JNSN_SUBSTITUTE;

struct curve_selection {
  int32 fault;
  bool typed;  // a family was chosen (false only for the impossible moments)
  int32 type;  // the family, when typed
  curve_params p;  // the parameters; 0 where the family leaves them unset
  bool xi_is_mean = false;  // xi is the caller's mean, copied bit for bit
};

// Chooses the family for (mean, sd, skew, kurt) and fits it. The caller has
// rejected sd < 0 already (fault 1, nothing written).
curve_selection select_curve(float mean, float sd, float skew, float kurt);

}  // namespace korvath
