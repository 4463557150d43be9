/*
 * Provides the keyed checksum of the history: random salts and keys, a key derived from a
 * password, HMAC-SHA256 over data, and the hexadecimal form in which the results are written and
 * compared. A failing OpenSSL call throws, while malformed hexadecimal text only returns false.
 */
#include "crypto/historymac.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace HistoryMac {

Salt randomSalt()
{
    Salt salt{};
    // RAND_bytes returns 1 only on success; anything else must throw, or the zero-filled salt
    // would be handed out as random.
    if (RAND_bytes(salt.data(), int(salt.size())) != 1)
        throw std::runtime_error("no random bytes for the history's salt");
    return salt;
}

Key randomKey()
{
    Key key{};
    if (RAND_bytes(key.data(), int(key.size())) != 1)
        throw std::runtime_error("no random bytes for the history's key");
    return key;
}

Key derive(std::string_view password, const Salt &salt)
{
    Key key{};
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt.data(), int(salt.size()),
                          kIterations, EVP_sha256(), int(key.size()), key.data()) != 1)
        throw std::runtime_error("the history's key could not be derived");
    return key;
}

std::string mac(const Key &key, std::string_view data)
{
    // The buffer fits the largest digest OpenSSL knows; SHA-256 fills 32 bytes and sets size to
    // that, so the text has 64 characters.
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> out{};
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()),
              reinterpret_cast<const unsigned char *>(data.data()), data.size(), out.data(), &size))
        throw std::runtime_error("HMAC-SHA256 failed");
    return toHex(out.data(), size);
}

std::string toHex(const std::uint8_t *data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: the byte 0xAF gives "a", then "f".
        hex += digits[data[i] >> 4];
        hex += digits[data[i] & 15];
    }
    return hex;
}

// Accepts exactly two digits per byte, in either case: "aF" gives 10 * 16 + 15 = 175. On false,
// out may already hold the bytes before the bad digit, so it must not be used.
template <std::size_t N> bool fromHex(std::string_view hex, std::array<std::uint8_t, N> &out)
{
    if (hex.size() != N * 2)
        return false;
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < N; ++i) {
        const int hi = nibble(hex[2 * i]);
        const int lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i] = std::uint8_t(hi * 16 + lo);
    }
    return true;
}

// The template's body is visible only here, so each array size used elsewhere needs its
// instantiation.
template bool fromHex<kSaltSize>(std::string_view, std::array<std::uint8_t, kSaltSize> &);
template bool fromHex<kSize>(std::string_view, std::array<std::uint8_t, kSize> &);

bool same(std::string_view a, std::string_view b)
{
    // CRYPTO_memcmp takes the same time wherever the first difference lies; it needs equal
    // lengths, which are checked first.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace HistoryMac
