#pragma once

#include <array>
#include <cstdint>
#include <span>

// 128-bit block cipher used to finalise KeyDigest. Only encryption is ever needed.
class MixCipher
{
public:
    static constexpr int minRounds = 4;
    static constexpr int maxRounds = 16;

    // rounds outside minRounds..maxRounds are clamped into that range.
    MixCipher(std::span<const uint8_t, 16> key, int rounds);

    void encryptBlock(uint8_t block[16]) const;

private:
    std::array<uint32_t, 2 * maxRounds> roundKeys_{};
    int rounds_;
};
