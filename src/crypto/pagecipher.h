#pragma once

#include "crypto/archivekey.h"

#include <cstddef>
#include <cstdint>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

// AES-256-XTS over one database page, the page's number and write generation as the
// tweak: no two pages, and no two versions of one page, are enciphered alike, and a
// page keeps its size. Safe to use from several threads at once.
class PageCipher final
{
public:
    explicit PageCipher(const ArchiveKey::Key &key);
    ~PageCipher();
    PageCipher(const PageCipher &) = delete;
    PageCipher &operator=(const PageCipher &) = delete;

    // `size` is at least 16 bytes; `from` and `to` may be the same buffer.
    // False when OpenSSL fails.
    bool encrypt(std::uint64_t tweak, const void *from, void *to, std::size_t size) const;
    bool decrypt(std::uint64_t tweak, const void *from, void *to, std::size_t size) const;

private:
    bool run(EVP_CIPHER_CTX *prototype, std::uint64_t tweak, const void *from, void *to,
             std::size_t size) const;

    EVP_CIPHER_CTX *m_encrypt;
    EVP_CIPHER_CTX *m_decrypt;
};
