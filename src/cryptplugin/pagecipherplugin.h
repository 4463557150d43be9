#pragma once

#include "crypto/pagecipher.h"

#include <firebird/Interface.h>

#include <atomic>
#include <memory>

// The database crypt plugin: enciphers each page the engine writes with AES-256-XTS and
// deciphers each it reads. The engine hands over a page without its 16-byte header,
// which stays in clear just before the buffer; the header's page number and write
// generation make the tweak. The key comes from the key holders as the one named in
// the archive's header, and is refused unless its check value matches the name.
class PageCipherPlugin final
    : public Firebird::IDbCryptPluginImpl<PageCipherPlugin, Firebird::CheckStatusWrapper>
{
public:
    PageCipherPlugin() = default;
    ~PageCipherPlugin();
    PageCipherPlugin(const PageCipherPlugin &) = delete;
    PageCipherPlugin &operator=(const PageCipherPlugin &) = delete;

    void addRef();
    int release();
    void setOwner(Firebird::IReferenceCounted *owner) { m_owner = owner; }
    Firebird::IReferenceCounted *getOwner() { return m_owner; }

    void setKey(Firebird::CheckStatusWrapper *status, unsigned length,
                Firebird::IKeyHolderPlugin **sources, const char *keyName);
    void encrypt(Firebird::CheckStatusWrapper *status, unsigned length, const void *from, void *to);
    void decrypt(Firebird::CheckStatusWrapper *status, unsigned length, const void *from, void *to);
    void setInfo(Firebird::CheckStatusWrapper *status, Firebird::IDbCryptInfo *info) {}

private:
    bool run(bool encrypting, unsigned length, const void *from, void *to) const;

    std::atomic<int> m_refs{1};
    Firebird::IReferenceCounted *m_owner = nullptr;
    std::unique_ptr<PageCipher> m_cipher;
};
