#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The keyed hashes that make the journal's history tamper-evident: HMAC-SHA256 with
// a key derived from the archive password by PBKDF2-HMAC-SHA256 with a salt of its
// own (not the encryption key's), so that nobody without the password can make a
// hash that checks.
namespace HistoryMac {

constexpr int kIterations = 200000;
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kSize = 32;

using Key = std::array<std::uint8_t, kSize>;
using Salt = std::array<std::uint8_t, kSaltSize>;

// A fresh salt, and a fresh key, from the operating system's random source.
Salt randomSalt();
Key randomKey();
Key derive(std::string_view password, const Salt &salt);
// The HMAC-SHA256 of `data` under `key`, in lower-case hex (64 characters).
std::string mac(const Key &key, std::string_view data);
// Hex both ways; fromHex gives false for anything that is not `out`'s size in hex.
std::string toHex(const std::uint8_t *data, std::size_t size);
template <std::size_t N> bool fromHex(std::string_view hex, std::array<std::uint8_t, N> &out);
// Compares in time independent of where the texts differ.
bool same(std::string_view a, std::string_view b);

} // namespace HistoryMac
