#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Two-key triple DES (EDE, ECB) with the archive's final-block rule: after the full blocks
// comes one more block holding the remaining bytes, zero fill, and the remainder count in its
// last byte. Plaintext of length L yields (L / 8 + 1) * 8 bytes.
// Throws std::invalid_argument unless key16 has 16 bytes, std::runtime_error if OpenSSL fails.
std::vector<uint8_t> tripleDesEncrypt(const std::vector<uint8_t> &key16, std::string_view plain);
