#pragma once

#include <QtGlobal>

#include <limits>

// Byte counts come from tools and stored files as well as from the disk, and
// a sum of them must never wrap into a negative size or overflow.
namespace ByteSum {

// More than any volume holds today: a figure above it comes from a tool or a
// file that lies, and is not believed.
inline constexpr qint64 believableLimit = 1'000'000'000'000'000; // 1 PB

inline bool isBelievable(qint64 bytes)
{
    return bytes >= 0 && bytes <= believableLimit;
}

// a + b, held at the ends of the range instead of wrapping.
inline qint64 add(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

} // namespace ByteSum
