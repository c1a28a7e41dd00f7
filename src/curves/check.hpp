// Checks of what a host hands to the curve layer: curves and moments. The
// messages name the bad argument, so that every host reports the same words.
#pragma once

#include <cstddef>

#include "korvath_curves.h"

namespace korvath::curves {

// KORVATH_OK, or KORVATH_E_CURVE with the reason in message.
int check_curve(const korvath_curve& c, char* message, std::size_t size);

// A bounded printf into message (nothing when message is null).
void write_message(char* message, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace korvath::curves
