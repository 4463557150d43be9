#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The key an encrypted archive is read with, and the name under which the engine keeps
// it. The key comes from the archive password through PBKDF2-HMAC-SHA256 with a random
// salt of each archive; the name holds that salt and a check value of the key, so that
// a wrong password is told apart before any page is read or written. The name lives in
// the archive's header page, which the engine never encrypts: it holds nothing secret.
namespace ArchiveKey {

// The names under which the engine knows the plugin module's two plugins
// (src/cryptplugin); the program's plugins.conf and firebird.conf use the same.
constexpr const char *kCipherPlugin = "TaccuroCrypt";
constexpr const char *kKeyHolderPlugin = "TaccuroKeyHolder";

constexpr int kIterations = 600000;
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kCheckSize = 6;
// AES-256-XTS takes two AES-256 keys.
constexpr std::size_t kKeySize = 64;
// The engine keeps key names as identifiers of at most 31 characters.
constexpr std::size_t kMaxNameLength = 31;

using Salt = std::array<std::uint8_t, kSaltSize>;
using Key = std::array<std::uint8_t, kKeySize>;
using Check = std::array<std::uint8_t, kCheckSize>;

struct Name
{
    Salt salt{};
    Check check{};
};

// A fresh salt from the operating system's random source.
Salt randomSalt();
// The slow derivation; about half a second on a desktop, on purpose.
Key derive(std::string_view password, const Salt &salt);
// A short value that tells whether a key is the one a name was made for.
Check checkValue(const Key &key);

// "T" followed by the salt and the check value in Base64 without padding.
std::string makeName(const Salt &salt, const Key &key);
// The salt and check value of a name made by makeName, or nothing for any other name.
std::optional<Name> parseName(std::string_view name);
// True when the key is the one the name was made for.
bool matches(const Name &name, const Key &key);

// Wipes a key or a password buffer so that it does not linger in freed memory.
void wipe(void *data, std::size_t size);

} // namespace ArchiveKey
