// SPDX-License-Identifier: MIT
// The one writer of the curve layer's messages: a bounded printf into a
// caller's buffer, always terminated, nothing when the buffer is null or
// empty. The message fields of the public results hold
// KORVATH_MESSAGE_SIZE characters.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "korvath_curves.h"

namespace korvath::curves {

// A message from a format and its argument list.
inline void write_message_list(char* message, std::size_t size,
                               const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
inline void write_message_list(char* message, std::size_t size,
                               const char* format, va_list args) {
  if (message == nullptr || size == 0) return;
  std::vsnprintf(message, size, format, args);
}

// A message from a format and its arguments.
inline void write_message(char* message, std::size_t size, const char* format,
                          ...) __attribute__((format(printf, 3, 4)));
inline void write_message(char* message, std::size_t size, const char* format,
                          ...) {
  va_list args;
  va_start(args, format);
  write_message_list(message, size, format, args);
  va_end(args);
}

}  // namespace korvath::curves
