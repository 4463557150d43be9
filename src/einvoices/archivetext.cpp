/*
 * Replaces, in place, the characters of an invoice that Windows-1252 lacks. The parties' texts,
 * the number and the PEC address go through fitField, which adds a warning when something changed;
 * reasons, line descriptions and bank details are replaced silently. Both ways rely on fit, which
 * handles one string.
 */
#include "einvoices/archivetext.h"

#include "einvoices/einvoice.h"
#include "store/win1252.h"

namespace ArchiveText {

QString fit(const QString &text)
{
    if (Win1252::canEncode(text))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character beyond the basic plane is two units: taken whole.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, n);
        // The loop's own ++i adds the last step, so a surrogate pair advances by two in all.
        i += n - 1;
        // Tested before decomposing: an "è", which Windows-1252 has, keeps its accent even when
        // another character of the text is replaced.
        if (Win1252::canEncode(one)) {
            out += one;
            continue;
        }
        QString base;
        // The decomposition splits a letter from its marks, which are then dropped. It may also
        // give several letters: the ligature "ﬁ" becomes "fi", so the result can be longer than
        // the text.
        for (const QChar c : one.normalized(QString::NormalizationForm_KD)) {
            if (!c.isMark() && Win1252::canEncode(QString(c)))
                base += c;
        }
        out += base.isEmpty() ? QStringLiteral("_") : base;
    }
    return out;
}

namespace {

void fitField(QString &field, const QString &what, QStringList &warnings)
{
    const QString fitted = fit(field);
    if (fitted == field)
        return;
    // The cut to 80 characters concerns the message only; the field keeps its full length.
    warnings << QStringLiteral("%1: caratteri non ammessi dall'archivio sostituiti, «%2» diventa "
                               "«%3»")
                    .arg(what, field.left(80), fitted.left(80));
    field = fitted;
}

void fitParty(EInvoiceParty &p, const QString &who, QStringList &warnings)
{
    fitField(p.name, QStringLiteral("nome del %1").arg(who), warnings);
    fitField(p.address, QStringLiteral("indirizzo del %1").arg(who), warnings);
    fitField(p.town, QStringLiteral("comune del %1").arg(who), warnings);
    fitField(p.vatCode, QStringLiteral("partita IVA del %1").arg(who), warnings);
    fitField(p.taxCode, QStringLiteral("codice fiscale del %1").arg(who), warnings);
    fitField(p.postalCode, QStringLiteral("CAP del %1").arg(who), warnings);
    fitField(p.province, QStringLiteral("provincia del %1").arg(who), warnings);
    fitField(p.email, QStringLiteral("e-mail del %1").arg(who), warnings);
}

} // namespace

void fitInvoice(EInvoice &invoice)
{
    fitParty(invoice.seller, QStringLiteral("cedente"), invoice.warnings);
    fitParty(invoice.buyer, QStringLiteral("cessionario"), invoice.warnings);
    fitField(invoice.number, QStringLiteral("numero"), invoice.warnings);
    fitField(invoice.recipientPec, QStringLiteral("PEC del destinatario"), invoice.warnings);
    // Shown only, never written: replaced without a word.
    for (QString &r : invoice.reasons)
        r = fit(r);
    for (EInvoiceLine &l : invoice.lines)
        l.description = fit(l.description);
    for (EInvoiceInstalment &i : invoice.instalments) {
        i.iban = fit(i.iban);
        i.bank = fit(i.bank);
        i.beneficiary = fit(i.beneficiary);
    }
}

} // namespace ArchiveText
