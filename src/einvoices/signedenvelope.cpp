/*
 * Takes the invoice out of its CMS envelope. open() picks the encoding from the first bytes,
 * brings all three forms to one parsed CMS structure, and then requires signed data with the
 * document inside. It copies that content out and counts the signers, without verifying a
 * signature. Each failure returns early with an Italian reason and no content.
 */
#include "einvoices/signedenvelope.h"

// pem.h first: cms.h declares its PEM reader only after it.
#include <openssl/pem.h>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include <memory>

namespace SignedEnvelope {

namespace {

struct BioFree
{
    void operator()(BIO *b) const { BIO_free(b); }
};
struct CmsFree
{
    void operator()(CMS_ContentInfo *c) const { CMS_ContentInfo_free(c); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Cms = std::unique_ptr<CMS_ContentInfo, CmsFree>;

Cms parse(const QByteArray &der)
{
    // The BIO reads the array in place, without a copy, so `der` must last until the parsing is
    // done.
    Bio bio(BIO_new_mem_buf(der.constData(), int(der.size())));
    if (!bio)
        return nullptr;
    return Cms(d2i_CMS_bio(bio.get(), nullptr));
}

Cms parsePem(const QByteArray &pem)
{
    Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return nullptr;
    return Cms(PEM_read_bio_CMS(bio.get(), nullptr, nullptr, nullptr));
}

// The base64 text of an envelope, with its line breaks, as some portals hand it out.
QByteArray fromBase64(const QByteArray &bytes)
{
    QByteArray compact;
    compact.reserve(bytes.size());
    for (const char c : bytes) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t')
            continue;
        compact += c;
    }
    // Line breaks and blanks had to go first, since this option rejects characters outside the
    // base64 alphabet. Other stray characters give an empty array, which parse() then fails to
    // read.
    const auto decoded =
        QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

} // namespace

// For example, the bytes 0x30 0x82 that open a longer DER SEQUENCE become "MI" in base64. This is
// a first look at the start; open() finds out whether an envelope is really there.
bool looksSigned(const QByteArray &bytes)
{
    // DER: a SEQUENCE; base64 of one starts "MI"; PEM starts with its line.
    return bytes.startsWith('\x30') || bytes.startsWith("MI") || bytes.startsWith("-----BEGIN");
}

Result open(const QByteArray &bytes)
{
    Result result;
    Cms cms;
    if (bytes.startsWith("-----BEGIN"))
        cms = parsePem(bytes);
    else if (bytes.startsWith('\x30'))
        cms = parse(bytes);
    else
        cms = parse(fromBase64(bytes));
    // A failed parse leaves entries in the thread's OpenSSL error queue, where a later, unrelated
    // call could take them for its own.
    ERR_clear_error();
    if (!cms) {
        result.error = QStringLiteral("la busta firmata (.p7m) non è leggibile");
        return result;
    }
    // CMS has other types as well, such as encrypted data, which parse correctly but are not
    // signed documents.
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        result.error = QStringLiteral("la busta (.p7m) non è un documento firmato");
        return result;
    }
    // A null `*content` is a detached signature: the envelope is valid but the document travels
    // separately.
    ASN1_OCTET_STRING **content = CMS_get0_content(cms.get());
    if (!content || !*content) {
        result.error = QStringLiteral("la busta firmata (.p7m) non contiene la fattura (firma "
                                      "separata dal documento)");
        return result;
    }
    // The get0 functions lend pointers into `cms`, which is freed on return, so the bytes are
    // copied here.
    result.content = QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(*content)),
                                ASN1_STRING_length(*content));
    if (STACK_OF(CMS_SignerInfo) *signers = CMS_get0_SignerInfos(cms.get()))
        result.signers = sk_CMS_SignerInfo_num(signers);
    return result;
}

} // namespace SignedEnvelope
