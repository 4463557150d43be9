/*
 * Builds invoice XML, signed envelopes and zip files in memory as input for the reader tests. A
 * test describes two parties and a list of bodies, and document joins them into one file, with
 * partyXml and bodyXml writing the parts; the bytes can then be wrapped by envelope or one of its
 * text forms, packed by zipOf, or put on disk by write. Text goes into the XML unescaped and
 * unchecked, so a test can plant a wrong date, an entity or bytes of another encoding. No function
 * keeps state between calls.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

// pem.h first: cms.h declares its PEM functions only after it.
#include <openssl/pem.h>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <zip.h>

// FatturaPA files as the exchange system hands them out, written for the tests: the
// invoice document, its signed envelope made with a throwaway key, zip files of them.
namespace InvoiceSamples {

// The business of the test archive, and two counterparts.
inline const char *const kOwnVat = "01234567890";

// Filled by position in the functions below, so the order of the fields matters. An empty vatCode
// or taxCode leaves its element out of the XML.
struct Party
{
    QByteArray vatCode;
    QByteArray name;
    QByteArray taxCode = {};
    QByteArray address = "Via Roma";
    QByteArray number = "1";
    QByteArray postalCode = "20100";
    QByteArray town = "Milano";
    QByteArray province = "MI";
    QByteArray vatCountry = "IT";
};

inline Party own()
{
    return {kOwnVat, "Bottega Verdi S.r.l.", {}, "Corso Italia", "10", "10121", "Torino", "TO"};
}
inline Party supplier()
{
    return {"09876543210", "Forniture Bianchi S.p.A.", {}, "Via Garibaldi", "5", "40121", "Bologna",
            "BO"};
}
// Has both a VAT code and a tax code, so both elements are written; the other two parties have
// only the first.
inline Party customer()
{
    return {"05550001112", "Studio Neri", "NRESTD80A01F205X", "Piazza Duomo",
            "2",           "50122",       "Firenze",          "FI"};
}

// Amounts and dates are text copied as given, so they must already have the form the XML needs,
// such as "610.00" and "2024-04-15".
struct Payment
{
    QByteArray amount;
    QByteArray due = {}; // empty: no DataScadenzaPagamento
    QByteArray mode = "MP05";
    QByteArray iban = "IT60X0542811101000000123456";
    // When set, the payment carries the document's date as reference date and this number of days;
    // due can then stay empty.
    QByteArray days = {};
};

struct Body
{
    QByteArray number;
    QByteArray date;
    QByteArray total;
    QList<Payment> payments = {};
    QByteArray type = "TD01";
    QByteArray taxable = {}; // of the one VAT summary row; empty: the total less 22 %
    // Used only together with taxable: when that is empty, both are worked out from the total and
    // a value given here is replaced.
    QByteArray tax = {};
};

// Gives the personal data and the address without an enclosing element; document wraps them as
// seller or buyer.
inline QByteArray partyXml(const Party &p)
{
    QByteArray x = "<DatiAnagrafici>";
    if (!p.vatCode.isEmpty())
        x += "<IdFiscaleIVA><IdPaese>" + p.vatCountry + "</IdPaese><IdCodice>" + p.vatCode +
             "</IdCodice></IdFiscaleIVA>";
    if (!p.taxCode.isEmpty())
        x += "<CodiceFiscale>" + p.taxCode + "</CodiceFiscale>";
    x += "<Anagrafica><Denominazione>" + p.name + "</Denominazione></Anagrafica>";
    x += "</DatiAnagrafici><Sede><Indirizzo>" + p.address + "</Indirizzo><NumeroCivico>" +
         p.number + "</NumeroCivico><CAP>" + p.postalCode + "</CAP><Comune>" + p.town +
         "</Comune><Provincia>" + p.province + "</Provincia><Nazione>IT</Nazione></Sede>";
    return x;
}

inline QByteArray bodyXml(const Body &b)
{
    QByteArray taxable = b.taxable;
    QByteArray tax = b.tax;
    if (taxable.isEmpty()) {
        // The total as 122 % of the taxable amount, in whole cents.
        const qint64 total = qRound64(b.total.toDouble() * 100.0);
        // Integer division drops the fraction, and the tax takes the rest, so the two always add
        // up to the total: 1220.00 gives 1000.00 and 220.00, 10.00 gives 8.19 and 1.81.
        const qint64 base = total * 100 / 122;
        taxable = QByteArray::number(double(base) / 100.0, 'f', 2);
        tax = QByteArray::number(double(total - base) / 100.0, 'f', 2);
    }
    QByteArray x = "<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento><TipoDocumento>" +
                   b.type + "</TipoDocumento><Divisa>EUR</Divisa><Data>" + b.date +
                   "</Data><Numero>" + b.number + "</Numero><ImportoTotaleDocumento>" + b.total +
                   "</ImportoTotaleDocumento><Causale>Fornitura di marzo</Causale>"
                   "</DatiGeneraliDocumento></DatiGenerali>";
    // The single line has ten units, so the unit price is a tenth of the taxable amount: 1000.00
    // gives 100.0000.
    x += "<DatiBeniServizi><DettaglioLinee><NumeroLinea>1</NumeroLinea><Descrizione>Carta per "
         "stampanti A4</Descrizione><Quantita>10.00</Quantita><UnitaMisura>risme</UnitaMisura>"
         "<PrezzoUnitario>" +
         QByteArray::number(taxable.toDouble() / 10.0, 'f', 4) + "</PrezzoUnitario><PrezzoTotale>" +
         taxable + "</PrezzoTotale><AliquotaIVA>22.00</AliquotaIVA></DettaglioLinee>";
    x += "<DatiRiepilogo><AliquotaIVA>22.00</AliquotaIVA><ImponibileImporto>" + taxable +
         "</ImponibileImporto><Imposta>" + tax +
         "</Imposta><EsigibilitaIVA>I</EsigibilitaIVA></DatiRiepilogo></DatiBeniServizi>";
    // Without payments the whole block is missing, which is how a test gets an invoice with no
    // instalments.
    if (!b.payments.isEmpty()) {
        x += "<DatiPagamento><CondizioniPagamento>" +
             QByteArray(b.payments.size() > 1 ? "TP01" : "TP02") + "</CondizioniPagamento>";
        for (const Payment &p : b.payments) {
            x += "<DettaglioPagamento><ModalitaPagamento>" + p.mode + "</ModalitaPagamento>";
            if (!p.days.isEmpty())
                x += "<DataRiferimentoTerminiPagamento>" + b.date +
                     "</DataRiferimentoTerminiPagamento><GiorniTerminiPagamento>" + p.days +
                     "</GiorniTerminiPagamento>";
            if (!p.due.isEmpty())
                x += "<DataScadenzaPagamento>" + p.due + "</DataScadenzaPagamento>";
            x += "<ImportoPagamento>" + p.amount + "</ImportoPagamento>";
            if (!p.iban.isEmpty())
                x += "<IBAN>" + p.iban + "</IBAN>";
            x += "</DettaglioPagamento>";
        }
        x += "</DatiPagamento>";
    }
    return x + "</FatturaElettronicaBody>";
}

// A whole document; `prefix` gives the root the "p:" prefix real files carry, without
// it the namespace is the root's default one.
inline QByteArray document(const Party &seller, const Party &buyer, const QList<Body> &bodies,
                           bool prefix = true, const QByteArray &format = "FPR12")
{
    const QByteArray ns = "http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2";
    // Only the root takes the prefix. Its children are written bare in both forms, so they are in
    // no namespace with the prefix and inherit the default one without it.
    const QByteArray root = prefix ? "p:FatturaElettronica" : "FatturaElettronica";
    // The line break after the XML declaration matters: tests cut the declaration off at the first
    // one to put their own in front.
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " versione=\"" +
                   format + "\" " + (prefix ? "xmlns:p" : "xmlns") + "=\"" + ns +
                   "\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
    x += "<FatturaElettronicaHeader><DatiTrasmissione><IdTrasmittente><IdPaese>IT</IdPaese>"
         "<IdCodice>" +
         seller.vatCode +
         "</IdCodice></IdTrasmittente><ProgressivoInvio>00001</ProgressivoInvio>"
         "<FormatoTrasmissione>" +
         format +
         "</FormatoTrasmissione><CodiceDestinatario>M5UXCR1</CodiceDestinatario>"
         "</DatiTrasmissione>";
    x += "<CedentePrestatore>" + partyXml(seller);
    // The tax regime belongs to the seller alone and goes inside its personal data. This must
    // happen before the buyer is appended, or lastIndexOf would find the buyer's closing tag.
    x.insert(x.lastIndexOf("</DatiAnagrafici>"), "<RegimeFiscale>RF01</RegimeFiscale>");
    x += "</CedentePrestatore><CessionarioCommittente>" + partyXml(buyer) +
         "</CessionarioCommittente></FatturaElettronicaHeader>\n";
    for (const Body &b : bodies)
        x += bodyXml(b) + "\n";
    return x + "</" + root + ">\n";
}

// A received invoice of 1220.00 in two instalments.
inline QByteArray twoInstalments(const QByteArray &number = "123")
{
    // The first instalment keeps the default payment mode and IBAN, the second sets MP12 and no
    // IBAN. Tests search this text for its date, total and supplier name, so a change here can
    // leave their replacements without effect.
    return document(supplier(), own(),
                    {{number,
                      "2024-03-15",
                      "1220.00",
                      {{"610.00", "2024-04-15"}, {"610.00", "2024-05-15", "MP12", {}}}}});
}

// The file is closed, and so flushed, when f goes out of scope; the caller can read the path at
// once.
inline QString write(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// The CMS signed-data envelope of `content` (DER), signed with a key and a
// self-signed certificate made for the occasion.
inline QByteArray envelope(const QByteArray &content)
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    X509 *cert = X509_new();
    // The field counts from zero, so 2 means an X.509 version 3 certificate.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from now for 3600 seconds, which is enough as each call makes a new certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    // Points into the certificate, which owns it, so it is not freed separately.
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Prova"), -1, -1, 0);
    // Using the subject as issuer makes it self-signed. The signature covers all the fields, so
    // signing has to come after the last of them is set.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    BIO *in = BIO_new_mem_buf(content.constData(), int(content.size()));
    // CMS_BINARY keeps the content byte for byte instead of converting its line ends as text.
    // Without CMS_DETACHED the content is embedded in the envelope.
    CMS_ContentInfo *cms = CMS_sign(cert, key, nullptr, in, CMS_BINARY | CMS_NOSMIMECAP);
    BIO *out = BIO_new(BIO_s_mem());
    i2d_CMS_bio(out, cms);
    char *data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    // The data still belongs to the memory BIO, so it is copied before the BIO is freed.
    QByteArray der(data, int(size));
    BIO_free(out);
    BIO_free(in);
    CMS_ContentInfo_free(cms);
    X509_free(cert);
    EVP_PKEY_free(key);
    return der;
}

// The envelope as PEM text.
inline QByteArray envelopePem(const QByteArray &content)
{
    // The BIO below reads this array in place, so it has to outlive it.
    const QByteArray der = envelope(content);
    BIO *in = BIO_new_mem_buf(der.constData(), int(der.size()));
    CMS_ContentInfo *cms = d2i_CMS_bio(in, nullptr);
    BIO *out = BIO_new(BIO_s_mem());
    PEM_write_bio_CMS(out, cms);
    char *data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    QByteArray pem(data, int(size));
    BIO_free(out);
    BIO_free(in);
    CMS_ContentInfo_free(cms);
    return pem;
}

// The envelope as base64 text in lines of 76, as some portals hand it out.
inline QByteArray envelopeBase64(const QByteArray &content)
{
    // Every line ends in CR LF, the last one too, which may be shorter: 200 characters give lines
    // of 76, 76 and 48.
    const QByteArray b64 = envelope(content).toBase64();
    QByteArray lines;
    for (qsizetype i = 0; i < b64.size(); i += 76)
        lines += b64.mid(i, 76) + "\r\n";
    return lines;
}

struct Member
{
    QString name;
    QByteArray bytes;
};

// A zip file of the members, written with libzip (deflated).
inline QByteArray zipOf(const QList<Member> &members)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close gives up one reference to the target; this extra one keeps the buffer alive so
    // that the finished zip can be read from it.
    zip_source_keep(target);
    zip_t *z = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    for (const Member &m : members) {
        // libzip frees the copy once the file is written.
        void *copy = malloc(size_t(m.bytes.size() ? m.bytes.size() : 1));
        // An empty member still gets one byte allocated, as malloc(0) may return null; the length
        // passed on stays 0.
        memcpy(copy, m.bytes.constData(), size_t(m.bytes.size()));
        // The final 1 hands the copy over to libzip. The data is read only in zip_close, so it
        // could not point to anything shorter-lived.
        zip_source_t *s = zip_source_buffer(z, copy, zip_uint64_t(m.bytes.size()), 1);
        zip_file_add(z, m.name.toUtf8().constData(), s, ZIP_FL_OVERWRITE);
    }
    // The members are compressed and written to the target here, so its size is known only from
    // this point on.
    zip_close(z);
    QByteArray bytes;
    zip_source_open(target);
    // Going to the end tells the size; the position must return to the start before reading.
    zip_source_seek(target, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    bytes.resize(qsizetype(size));
    zip_source_read(target, bytes.data(), zip_uint64_t(size));
    zip_source_close(target);
    // Releases the reference kept above.
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

} // namespace InvoiceSamples
