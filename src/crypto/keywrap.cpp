/*
 * Encrypts one archive key under another and recovers it again. Both directions go through one
 * routine, which first derives a separate wrapping key from the outer key and then runs OpenSSL's
 * AES key wrap. Failure to wrap throws, while an unwrap that does not check gives an empty result.
 */
#include "crypto/keywrap.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>
#include <stdexcept>

namespace KeyWrap {

namespace {

// The wrapping key is derived from the archive key, so that the same bytes never
// serve both to encipher pages and to wrap keys.
std::array<std::uint8_t, 32> wrappingKey(const ArchiveKey::Key &key)
{
    // Part of the derivation: with a different label, keys already wrapped could not be unwrapped.
    // Its terminating null is left out of the hash.
    static const char label[] = "Taccuro archive key wrap";
    std::array<std::uint8_t, 32> out{};
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()),
              reinterpret_cast<const unsigned char *>(label), sizeof label - 1, out.data(),
              &length) ||
        length != out.size())
        throw std::runtime_error("the wrapping key could not be derived");
    return out;
}

using Context = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Runs the key wrap one way or the other; false when the integrity check fails.
bool run(bool wrapping, const ArchiveKey::Key &with, const std::uint8_t *in, int inLength,
         std::vector<std::uint8_t> &out)
{
    std::array<std::uint8_t, 32> kek = wrappingKey(with);
    Context ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) {
        ArchiveKey::wipe(kek.data(), kek.size());
        throw std::runtime_error("no cipher context");
    }
    // OpenSSL refuses wrap-mode ciphers on a context without this flag, so it has to be set before
    // the init call.
    EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    // Wrapping adds 8 bytes and unwrapping removes 8, so this leaves room both ways; the resize
    // below trims it to what was written.
    out.assign(std::size_t(inLength) + 16, 0);
    int length = 0;
    int tail = 0;
    const bool ok = EVP_CipherInit_ex(ctx.get(), EVP_aes_256_wrap(), nullptr, kek.data(), nullptr,
                                      wrapping ? 1 : 0) == 1 &&
                    EVP_CipherUpdate(ctx.get(), out.data(), &length, in, inLength) == 1 &&
                    EVP_CipherFinal_ex(ctx.get(), out.data() + length, &tail) == 1 && length >= 0;
    ArchiveKey::wipe(kek.data(), kek.size());
    if (!ok) {
        // A failed unwrap may have left key bytes here, so they are wiped before the size is
        // dropped.
        ArchiveKey::wipe(out.data(), out.size());
        out.clear();
        return false;
    }
    out.resize(std::size_t(length) + std::size_t(tail));
    return true;
}

} // namespace

std::vector<std::uint8_t> wrap(const ArchiveKey::Key &with, const ArchiveKey::Key &key)
{
    std::vector<std::uint8_t> out;
    if (!run(true, with, key.data(), int(key.size()), out))
        throw std::runtime_error("the archive key could not be wrapped");
    return out;
}

std::optional<ArchiveKey::Key> unwrap(const ArchiveKey::Key &with,
                                      const std::vector<std::uint8_t> &wrapped)
{
    // A wrapped key is exactly 8 bytes longer than the key, so other lengths are turned away
    // before any cipher work.
    if (wrapped.size() != ArchiveKey::kKeySize + 8)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    if (!run(false, with, wrapped.data(), int(wrapped.size()), out) ||
        out.size() != ArchiveKey::kKeySize) {
        ArchiveKey::wipe(out.data(), out.size());
        return std::nullopt;
    }
    ArchiveKey::Key key{};
    std::copy(out.begin(), out.end(), key.begin());
    ArchiveKey::wipe(out.data(), out.size());
    return key;
}

} // namespace KeyWrap
