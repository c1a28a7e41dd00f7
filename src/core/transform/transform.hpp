// SPDX-License-Identifier: MIT
// The variate transformations between a Johnson variate x and the standard
// normal variate z of a curve, one function per family and direction. Each
// reads only the parameters its family uses.
#pragma once

#include "core/frame/types.hpp"

namespace korvath {

// Fault codes of the transformations.
constexpr int32 transform_ok = KORVATH_TRANSFORM_OK;
constexpr int32 transform_bad_type = KORVATH_TRANSFORM_BAD_TYPE;
constexpr int32 transform_out_of_range = KORVATH_TRANSFORM_OUT_OF_RANGE;

// A transformed value with its fault code. On a fault the value is +0.0.
struct transform_result {
  float value;
  int32 fault;
};

// True for the families the transformations serve (SL, SU, SB, normal).
constexpr bool is_continuous(int32 type) {
  return type >= curve_sl && type <= curve_normal;
}

// z from x (the normal score).
transform_result sl_normal_score(float x, float gamma, float delta,
                                 float lambda, float xi);
transform_result su_normal_score(float x, float gamma, float delta,
                                 float lambda, float xi);
transform_result sb_normal_score(float x, float gamma, float delta,
                                 float lambda, float xi);
float normal_normal_score(float x, float gamma, float delta);

// x from z. There is no domain fault in this direction.
float sl_from_normal(float z, float gamma, float delta, float lambda, float xi);
float su_from_normal(float z, float gamma, float delta, float lambda, float xi);
float sb_from_normal(float z, float gamma, float delta, float lambda, float xi);
float normal_from_normal(float z, float gamma, float delta);

}  // namespace korvath
