/*
 * Enciphers and deciphers buffers through two OpenSSL contexts, one for each direction, keyed once
 * in the constructor. encrypt and decrypt choose a context and hand it to run, which works on a
 * copy with its own IV, so the keyed originals stay unchanged until the destructor frees them.
 */
#include "crypto/pagecipher.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>
#include <stdexcept>

namespace {

EVP_CIPHER_CTX *keyed(const ArchiveKey::Key &key, int encrypting)
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    if (!ctx ||
        EVP_CipherInit_ex(ctx, EVP_aes_256_xts(), nullptr, key.data(), nullptr, encrypting) != 1) {
        // Freeing a null context does nothing, so this covers both a failed allocation and a
        // failed init.
        EVP_CIPHER_CTX_free(ctx);
        throw std::runtime_error("AES-256-XTS is not available");
    }
    return ctx;
}

} // namespace

PageCipher::PageCipher(const ArchiveKey::Key &key) : m_encrypt(keyed(key, 1)), m_decrypt(nullptr)
{
    try {
        m_decrypt = keyed(key, 0);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the first context must be
        // freed here.
        EVP_CIPHER_CTX_free(m_encrypt);
        throw;
    }
}

PageCipher::~PageCipher()
{
    EVP_CIPHER_CTX_free(m_encrypt);
    EVP_CIPHER_CTX_free(m_decrypt);
}

bool PageCipher::encrypt(std::uint64_t tweak, const void *from, void *to, std::size_t size) const
{
    return run(m_encrypt, tweak, from, to, size);
}

bool PageCipher::decrypt(std::uint64_t tweak, const void *from, void *to, std::size_t size) const
{
    return run(m_decrypt, tweak, from, to, size);
}

bool PageCipher::run(EVP_CIPHER_CTX *prototype, std::uint64_t tweak, const void *from, void *to,
                     std::size_t size) const
{
    // XTS needs at least one full 16-byte block, and OpenSSL takes the length as an int.
    if (size < 16 || size > std::size_t(INT_MAX))
        return false;
    // A copy of the keyed context per call: the key schedule is done once, and calls
    // from the engine's threads never share a context.
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                              &EVP_CIPHER_CTX_free);
    unsigned char iv[16] = {};
    // Little-endian: tweak 0x0102 gives iv[0] = 2 and iv[1] = 1, and the upper eight bytes stay
    // zero.
    for (int i = 0; i < 8; ++i)
        iv[i] = static_cast<unsigned char>(tweak >> (8 * i));
    int written = 0;
    int tail = 0;
    return ctx && EVP_CIPHER_CTX_copy(ctx.get(), prototype) == 1 &&
           EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, nullptr, iv, -1) == 1 &&
           EVP_CipherUpdate(ctx.get(), static_cast<unsigned char *>(to), &written,
                            static_cast<const unsigned char *>(from), int(size)) == 1 &&
           EVP_CipherFinal_ex(ctx.get(), static_cast<unsigned char *>(to) + written, &tail) == 1;
}
