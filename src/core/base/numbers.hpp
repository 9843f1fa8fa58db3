// Arithmetic on numbers read from untrusted input: rounding that saturates instead of
// overflowing, and additions that report overflow instead of wrapping.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace varnex {

// Round half away from zero into the signed 64-bit range, saturating; NaN gives 0.
inline std::int64_t round_saturating(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    // 2^63 is exactly representable; everything at or above it saturates.
    if (rounded >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (rounded < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

// a + b, or nothing when the sum leaves the type's range.
template <class T>
std::optional<T> checked_add(T a, T b) {
    T sum;
    if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
    return sum;
}

template <class T>
std::optional<T> checked_sub(T a, T b) {
    T difference;
    if (__builtin_sub_overflow(a, b, &difference)) return std::nullopt;
    return difference;
}

}  // namespace varnex
