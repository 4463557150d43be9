/*
 * Turns a password and a salt into an archive key, and packs the salt with a check value into a
 * printable name that later tells a right key from a wrong one. makeName and parseName share one
 * fixed layout of 1 + 22 + 8 = 31 characters, exactly kMaxNameLength. The salt read back from a
 * name is what derive needs to rebuild the key, and matches then recomputes the check value to
 * compare it. OpenSSL failures throw, while a malformed name just gives nullopt.
 */
#include "crypto/archivekey.h"

#include "crypto/base64.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

namespace ArchiveKey {

namespace {

constexpr char kPrefix = 'T';
// Base64 without its padding: 16 bytes take 22 characters, 6 bytes take 8.
constexpr std::size_t kSaltChars = 22;
constexpr std::size_t kCheckChars = 8;

int sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Decodes unpadded Base64 of exactly out.size() bytes; false on any other text.
template <std::size_t N> bool decode(std::string_view text, std::array<std::uint8_t, N> &out)
{
    std::uint32_t bits = 0;
    int count = 0;
    std::size_t at = 0;
    for (const char c : text) {
        const int v = sextet(c);
        if (v < 0)
            return false;
        // Old bits may fall off the top of the word: at most 12 low bits are still unread here.
        bits = (bits << 6) | std::uint32_t(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            // Stops a text that is too long from writing past the array.
            if (at == N)
                return false;
            out[at++] = std::uint8_t(bits >> count);
        }
    }
    // The left-over bits of the last character must be zero, as encoding leaves them.
    return at == N && (bits & ((1U << count) - 1)) == 0;
}

template <std::size_t N> std::string encode(const std::array<std::uint8_t, N> &bytes)
{
    std::string text = base64Encode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    // 16 bytes encode to 24 characters ending in "==", so 22 remain; 6 bytes give 8 with nothing
    // to strip.
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return text;
}

} // namespace

Salt randomSalt()
{
    Salt salt{};
    if (RAND_bytes(salt.data(), int(salt.size())) != 1)
        throw std::runtime_error("no random bytes for the archive key");
    return salt;
}

// The name does not record the iteration count, so changing kIterations would make existing names
// reject their right passwords.
Key derive(std::string_view password, const Salt &salt)
{
    Key key{};
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt.data(), int(salt.size()),
                          kIterations, EVP_sha256(), int(key.size()), key.data()) != 1)
        throw std::runtime_error("the archive key could not be derived");
    return key;
}

Check checkValue(const Key &key)
{
    static const char label[] = "Taccuro archive key check";
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // sizeof label - 1 keeps the terminating NUL out of the MAC.
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()),
              reinterpret_cast<const unsigned char *>(label), sizeof label - 1, mac, &length))
        throw std::runtime_error("the archive key check could not be computed");
    Check check{};
    std::copy_n(mac, check.size(), check.begin());
    return check;
}

std::string makeName(const Salt &salt, const Key &key)
{
    return kPrefix + encode(salt) + encode(checkValue(key));
}

std::optional<Name> parseName(std::string_view name)
{
    // Checking the length first keeps both substr calls below in range.
    if (name.size() != 1 + kSaltChars + kCheckChars || name.front() != kPrefix)
        return std::nullopt;
    Name parsed;
    if (!decode(name.substr(1, kSaltChars), parsed.salt) ||
        !decode(name.substr(1 + kSaltChars), parsed.check))
        return std::nullopt;
    return parsed;
}

bool matches(const Name &name, const Key &key)
{
    const Check check = checkValue(key);
    // Compares in constant time, so timing does not show how many bytes agree.
    return CRYPTO_memcmp(check.data(), name.check.data(), check.size()) == 0;
}

void wipe(void *data, std::size_t size)
{
    // Unlike a plain memset, this is not optimised away when the buffer is about to be freed.
    OPENSSL_cleanse(data, size);
}

} // namespace ArchiveKey
