#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Hash that turns a password into cipher key material. Feed bytes with absorb(), then
// finish() once; finish() also resets the object so it can digest another input.
class KeyDigest
{
public:
    static constexpr size_t maxOutput = 256;

    KeyDigest();

    void absorb(const uint8_t *data, size_t size);

    // Returns the first n bytes of the digest; throws std::invalid_argument if n > maxOutput.
    std::vector<uint8_t> finish(size_t n);

    static std::vector<uint8_t> digest(std::string_view bytes, size_t n = 16);

private:
    void reset();
    void absorbByte(uint8_t x);

    std::array<uint8_t, maxOutput> buffer_;
    size_t writePos_;
    std::array<uint32_t, 4> keyWords_;
    size_t keyPos_;
};
