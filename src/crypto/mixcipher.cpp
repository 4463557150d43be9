/*
 * Expands a 16-byte key into two words per round and enciphers blocks with a Feistel network over
 * the halves p and q. The constructor fills the whole schedule whatever the round count, and
 * encryptBlock reads only the first 2 * rounds_ words of it. Words are loaded and stored
 * little-endian, so the result does not depend on the host's byte order.
 */
#include "crypto/mixcipher.h"

#include "crypto/wordmix.h"

#include <algorithm>
#include <utility>

namespace {

void mixEight(uint32_t (&w)[8])
{
    auto &[a, b, c, d, e, f, g, h] = w;
    // One step per line, so the rotation through the words stays visible.
    // clang-format off
    a ^= b << 11; d += a; b += c;
    b ^= c >> 2;  e += b; c += d;
    c ^= d << 8;  f += c; d += e;
    d ^= e >> 16; g += d; e += f;
    e ^= f << 10; h += e; f += g;
    f ^= g >> 4;  a += f; g += h;
    g ^= h << 8;  b += g; h += a;
    h ^= a >> 9;  c += h; a += b;
    // clang-format on
}

} // namespace

// A request for 2 rounds becomes 4 and one for 40 becomes 16, which keeps the index 2 * r + 1 at
// 31 or less.
MixCipher::MixCipher(std::span<const uint8_t, 16> key, int rounds)
    : rounds_(std::clamp(rounds, minRounds, maxRounds))
{
    uint32_t k[4];
    for (size_t i = 0; i < 4; ++i)
        k[i] = wordmix::loadLe(key.data() + 4 * i);

    // Each salt yields eight words, so the four salts fill the schedule for maxRounds.
    const uint32_t salts[4] = {0x55555555u, 0xAAAAAAAAu, 0x33333333u, 0xCCCCCCCCu};
    auto out = roundKeys_.begin();
    for (uint32_t salt : salts) {
        uint32_t w[8] = {k[0], salt, k[1], salt, k[2], salt, k[3], salt};
        for (int i = 0; i < 8; ++i)
            mixEight(w);
        out = std::copy(std::begin(w), std::end(w), out);
    }
}

void MixCipher::encryptBlock(uint8_t block[16]) const
{
    uint32_t p0 = wordmix::loadLe(block), p1 = wordmix::loadLe(block + 4);
    uint32_t q0 = wordmix::loadLe(block + 8), q1 = wordmix::loadLe(block + 12);

    for (int r = 0; r < rounds_; ++r) {
        uint32_t a = p0, b = roundKeys_[2 * r], c = p1, d = roundKeys_[2 * r + 1];
        wordmix::mixFour(a, b, c, d);
        std::swap(a, c);
        std::swap(b, d);
        wordmix::mixFour(a, b, c, d);
        const uint32_t n0 = q0 ^ a ^ b;
        const uint32_t n1 = q1 ^ c ^ d;
        // The old p moves to q unchanged, and the new p is the old q XORed with the mixed words.
        q0 = p0;
        q1 = p1;
        p0 = n0;
        p1 = n1;
    }

    // The halves are stored crosswise, q first, which undoes the exchange made by the last round.
    wordmix::storeLe(block, q0);
    wordmix::storeLe(block + 4, q1);
    wordmix::storeLe(block + 8, p0);
    wordmix::storeLe(block + 12, p1);
}
