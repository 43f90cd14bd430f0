// Integer arithmetic shared by the geometry routines.
//
// Plain products, sums and differences of map values are 32-bit and wrap in
// two's complement; they are done in unsigned arithmetic so that the wrap is
// defined whatever the map holds. The four widening helpers work in 64 bits with
// arithmetic shifts and truncating division.
#pragma once

#include <cstdint>
#include <limits>

namespace kelvor::engine::world {

inline int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t Mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int32_t Neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
inline int32_t Shl(int32_t a, int n) { return static_cast<int32_t>(static_cast<uint32_t>(a) << n); }
// |a| with |INT_MIN| wrapping to INT_MIN, as a 32-bit absolute value does.
inline int32_t Abs(int32_t a) { return a < 0 ? Neg(a) : a; }
inline int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v)); }

// (a * b) >> n, low 32 bits.
inline int32_t MulShift(int32_t a, int32_t b, int n)
{
    return Low32((static_cast<int64_t>(a) * b) >> n);
}

// (a * b + c * d) >> n, low 32 bits. The two products of 32-bit values cannot
// overflow 64 bits on their own; their sum wraps in unsigned arithmetic.
inline int32_t DotShift(int32_t a, int32_t b, int32_t c, int32_t d, int n)
{
    uint64_t sum = static_cast<uint64_t>(static_cast<int64_t>(a) * b) +
                   static_cast<uint64_t>(static_cast<int64_t>(c) * d);
    return Low32(static_cast<int64_t>(sum) >> n);
}

// (a << n) / b in 64 bits, low 32 bits of the quotient. A zero divisor gives 0.
// With a 32-bit a and n at most 31 the dividend is never INT64_MIN, so the
// division by -1 cannot overflow.
inline int64_t DivShiftWide(int32_t a, int32_t b, int n)
{
    if (b == 0) return 0;
    return (static_cast<int64_t>(a) * (int64_t{1} << n)) / b;
}
inline int32_t DivShift(int32_t a, int32_t b, int n) { return Low32(DivShiftWide(a, b, n)); }

// Whether (a << n) / b fits in 32 bits (and b is not zero).
inline bool DivShiftFits(int32_t a, int32_t b, int n)
{
    if (b == 0) return false;
    int64_t q = DivShiftWide(a, b, n);
    return q >= std::numeric_limits<int32_t>::min() && q <= std::numeric_limits<int32_t>::max();
}

// (a * b) / c in 64 bits, low 32 bits. A zero divisor gives 0; the product of
// two 32-bit values is never INT64_MIN, so dividing by -1 is safe.
inline int32_t ScaleDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0) return 0;
    return Low32((static_cast<int64_t>(a) * b) / c);
}

}  // namespace kelvor::engine::world

namespace kelvor::engine::world {

// (a * b - c * d) >> n in 64 bits, low 32 bits (the difference wraps).
inline int32_t CrossShift(int32_t a, int32_t b, int32_t c, int32_t d, int n)
{
    uint64_t diff = static_cast<uint64_t>(static_cast<int64_t>(a) * b) -
                    static_cast<uint64_t>(static_cast<int64_t>(c) * d);
    return Low32(static_cast<int64_t>(diff) >> n);
}

// (a * t) >> n for a 64-bit t, low 32 bits; equals MulShift when t fits in 32 bits.
inline int32_t MulShiftWide(int32_t a, int64_t t, int n)
{
    return Low32(static_cast<int64_t>((static_cast<__int128>(a) * t) >> n));
}

}  // namespace kelvor::engine::world
