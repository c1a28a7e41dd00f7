// SPDX-License-Identifier: MIT
// Checks of what a host hands to the curve layer: curves and moments. The
// messages name the bad argument, so that every host reports the same words.
#pragma once

#include <cstddef>

#include "curves/message.hpp"  // write_message, for the checks' users
#include "korvath_curves.h"

namespace korvath::curves {

// KORVATH_OK, or KORVATH_E_CURVE with the reason in message.
int check_curve(const korvath_curve& c, char* message, std::size_t size);

}  // namespace korvath::curves
