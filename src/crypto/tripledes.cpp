#include "crypto/tripledes.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

constexpr size_t blockSize = 8;

struct CipherDeleter
{
    void operator()(EVP_CIPHER *c) const { EVP_CIPHER_free(c); }
};
struct ContextDeleter
{
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER, CipherDeleter>;
using ContextPtr = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

CipherPtr fetchCipher()
{
    ERR_set_mark();
    CipherPtr cipher(EVP_CIPHER_fetch(nullptr, "DES-EDE-ECB", nullptr));
    if (cipher) {
        ERR_pop_to_mark();
        return cipher;
    }
    ERR_clear_last_mark();

    // Some OpenSSL 3 builds only ship DES in the legacy provider. Loading it once for the
    // process is enough; "default" must be loaded explicitly too, since loading any provider
    // by hand stops OpenSSL from loading the default one on its own.
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
    });
    return CipherPtr(EVP_CIPHER_fetch(nullptr, "DES-EDE-ECB", nullptr));
}

[[noreturn]] void fail(const char *what)
{
    throw std::runtime_error(std::string("tripleDesEncrypt: ") + what);
}

} // namespace

std::vector<uint8_t> tripleDesEncrypt(const std::vector<uint8_t> &key16, std::string_view plain)
{
    if (key16.size() != 2 * blockSize)
        throw std::invalid_argument("tripleDesEncrypt: key must be 16 bytes");

    // The final block is always present, even when the plaintext fills whole blocks, so the
    // decrypting side can read the remainder count from its last byte.
    const size_t remainder = plain.size() % blockSize;
    std::vector<uint8_t> padded(plain.size() - remainder + blockSize, 0);
    std::copy(plain.begin(), plain.end(), padded.begin());
    padded.back() = uint8_t(remainder);

    const CipherPtr cipher = fetchCipher();
    if (!cipher)
        fail("DES-EDE-ECB is not available");
    const ContextPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        fail("cannot allocate cipher context");
    if (EVP_EncryptInit_ex2(ctx.get(), cipher.get(), key16.data(), nullptr, nullptr) != 1)
        fail("cannot set key");
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);

    std::vector<uint8_t> out(padded.size());
    int written = 0;
    if (EVP_EncryptUpdate(ctx.get(), out.data(), &written, padded.data(), int(padded.size())) != 1)
        fail("encryption failed");
    int tail = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &tail) != 1)
        fail("encryption failed");
    if (size_t(written) + size_t(tail) != out.size())
        fail("unexpected output length");
    return out;
}
