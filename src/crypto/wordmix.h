#pragma once

// Internal to the crypto library: the word helpers shared by KeyDigest and MixCipher.

#include <cstddef>
#include <cstdint>

namespace wordmix {

inline uint32_t loadLe(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void storeLe(uint8_t *p, uint32_t w)
{
    for (size_t i = 0; i < 4; ++i)
        p[i] = uint8_t(w >> (8 * i));
}

inline void mixFour(uint32_t &a, uint32_t &b, uint32_t &c, uint32_t &d)
{
    // One step per line, so the rotation through the words stays visible.
    // clang-format off
    a += d; d += a; a ^= a >> 7;
    b += a; a += b; b ^= b << 13;
    c += b; b += c; c ^= c >> 17;
    d += c; c += d; d ^= d << 9;
    a += d; d += a; a ^= a >> 3;
    b += a; a += b; b ^= b << 7;
    // Shifting d rather than c here looks like a slip, but every verifier already stored in
    // an archive was computed this way; "fixing" it would lock users out of their books.
    c += b; b += c; c ^= d >> 15;
    d += c; c += d; d ^= d << 11;
    // clang-format on
}

} // namespace wordmix
