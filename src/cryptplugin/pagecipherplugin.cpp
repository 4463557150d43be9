/*
 * Connects the engine's page encryption to PageCipher. setKey has to succeed first: it asks the
 * key holders in turn and builds a cipher only from a key that fits the given name. encrypt and
 * decrypt then go through run, which derives the tweak from the buffer's length and the page
 * header and calls that cipher. A missing key or a failed cipher call is reported through the
 * status object.
 */
#include "cryptplugin/pagecipherplugin.h"

#include "crypto/archivekey.h"

#include <cstdint>
#include <cstring>

using namespace Firebird;

namespace {

// The engine's page header, which it keeps in clear before the enciphered rest.
struct PageHeader
{
    std::uint8_t type;
    std::uint8_t flags;
    std::uint16_t reserved;
    std::uint32_t generation;
    std::uint32_t scn;
    std::uint32_t pageNumber;
};
// run copies raw bytes over this struct, so any padding would shift the fields it reads.
static_assert(sizeof(PageHeader) == 16);

bool isPageBody(unsigned length)
{
    // Pages of 4, 8, 16 or 32 KiB less their header; the engine's other calls (its own
    // key check and header signature) pass a few dozen bytes.
    for (unsigned page = 4096; page <= 32768; page *= 2) {
        // Accepts exactly 4080, 8176, 16368 and 32752 bytes.
        if (length == page - sizeof(PageHeader))
            return true;
    }
    return false;
}

void fail(CheckStatusWrapper *status, const char *text)
{
    // The vector carries the bare pointer; the callers here pass string literals, which live as
    // long as the module.
    const ISC_STATUS vector[] = {isc_arg_gds, isc_random, isc_arg_string, ISC_STATUS(text),
                                 isc_arg_end};
    status->setErrors(vector);
}

// Tweak of the calls that are not pages; no page has number 2^32 - 1 with generation 0.
constexpr std::uint64_t kOtherTweak = 0xFFFFFFFFULL;

} // namespace

PageCipherPlugin::~PageCipherPlugin() = default;

void PageCipherPlugin::addRef()
{
    ++m_refs;
}

int PageCipherPlugin::release()
{
    if (--m_refs == 0) {
        delete this;
        return 0;
    }
    return 1;
}

void PageCipherPlugin::setKey(CheckStatusWrapper *status, unsigned length,
                              IKeyHolderPlugin **sources, const char *keyName)
{
    // Dropping the old cipher first means that a failed call leaves none, and encrypt and decrypt
    // then refuse to work.
    m_cipher.reset();
    const std::optional<ArchiveKey::Name> name = ArchiveKey::parseName(keyName ? keyName : "");
    if (!name) {
        fail(status, "Taccuro: chiave dell'archivio sconosciuta");
        return;
    }
    const unsigned nameLength = unsigned(std::strlen(keyName));
    for (unsigned i = 0; i < length; ++i) {
        // Each holder reports into its own clone, so one that fails does not mark the caller's
        // status and the next can still be asked. The state must be read before the clone is
        // disposed of.
        CheckStatusWrapper local(status->clone());
        ICryptKeyCallback *callback = sources[i]->keyHandle(&local, keyName);
        const bool failed = local.getState() & IStatus::STATE_ERRORS;
        local.dispose();
        if (failed || !callback)
            continue;
        ArchiveKey::Key key{};
        const unsigned got =
            callback->callback(nameLength, keyName, unsigned(key.size()), key.data());
        // An answer of the wrong length or with the wrong check value is not an error yet: the
        // loop moves on to the next holder, and the wrong-password message comes only when none
        // fits.
        if (got == key.size() && ArchiveKey::matches(*name, key)) {
            try {
                m_cipher = std::make_unique<PageCipher>(key);
            } catch (...) {
                ArchiveKey::wipe(key.data(), key.size());
                fail(status, "Taccuro: AES-256-XTS non disponibile");
                return;
            }
            // The cipher has been keyed by now, so this copy is no longer needed.
            ArchiveKey::wipe(key.data(), key.size());
            return;
        }
        ArchiveKey::wipe(key.data(), key.size());
    }
    fail(status, "Taccuro: password dell'archivio errata");
}

// Uses m_cipher without a null check, so callers must test it first.
bool PageCipherPlugin::run(bool encrypting, unsigned length, const void *from, void *to) const
{
    std::uint64_t tweak = kOtherTweak;
    if (isPageBody(length)) {
        PageHeader header;
        // Steps back from the body to the header just before it; memcpy avoids any alignment
        // demand on the buffer. This is valid only for page bodies, hence the length test.
        std::memcpy(&header, static_cast<const std::uint8_t *>(from) - sizeof header,
                    sizeof header);
        // Page 5 at generation 2 gives 0x0000000200000005. Decryption must see the same two header
        // values as encryption did, or the tweak differs and the page comes out as garbage.
        tweak = std::uint64_t(header.pageNumber) | (std::uint64_t(header.generation) << 32);
    }
    return encrypting ? m_cipher->encrypt(tweak, from, to, length)
                      : m_cipher->decrypt(tweak, from, to, length);
}

void PageCipherPlugin::encrypt(CheckStatusWrapper *status, unsigned length, const void *from,
                               void *to)
{
    if (!m_cipher) {
        fail(status, "Taccuro: nessuna chiave per l'archivio");
        return;
    }
    if (!run(true, length, from, to))
        fail(status, "Taccuro: cifratura della pagina non riuscita");
}

void PageCipherPlugin::decrypt(CheckStatusWrapper *status, unsigned length, const void *from,
                               void *to)
{
    if (!m_cipher) {
        fail(status, "Taccuro: nessuna chiave per l'archivio");
        return;
    }
    if (!run(false, length, from, to))
        fail(status, "Taccuro: decifratura della pagina non riuscita");
}
