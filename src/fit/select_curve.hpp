// The general moment fit: the Johnson family for four moments, and its curve.
#pragma once

#include "frame/types.hpp"

namespace korvath {

// Fault codes of the general fit.
constexpr int32 select_ok = 0;
constexpr int32 select_negative_sd = 1;
constexpr int32 select_impossible = 2;
constexpr int32 select_substitute = 3;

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
