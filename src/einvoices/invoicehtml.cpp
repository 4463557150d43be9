/*
 * Builds the page for one invoice as a single string, appended from top to bottom, so the order of
 * the statements is the order on screen. Text from the invoice is plain until it enters the
 * markup, where esc, or a helper that calls it, escapes it once. The helpers return finished
 * fragments that are joined as they are. No state is kept between calls and the invoice is only
 * read.
 */
#include "einvoices/invoicehtml.h"

#include "einvoices/einvoice.h"
#include "formats/formats.h"

namespace InvoiceHtml {

namespace {

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// The result is already escaped and goes straight into markup; passing it through cell would
// escape it a second time.
QString money(Money amount)
{
    return esc(Formats::money(amount));
}

// Returns one table cell, for a row that the caller opens and closes. Title and name go in with a
// single arg call, so a "%2" inside the title or a "%1" inside the name stays text and is not
// filled in.
QString partyBlock(const QString &title, const EInvoiceParty &p)
{
    QString h = QStringLiteral("<td valign='top' width='50%'><b>%1</b><br><big>%2</big><br>")
                    .arg(esc(title), esc(p.name));
    if (!p.address.isEmpty())
        h += esc(p.address) + QStringLiteral("<br>");
    // Missing parts leave extra blanks in the join, which simplified() removes: no postal code,
    // town "Roma" and province "RM" give "Roma (RM)". With all three empty the result is empty and
    // the line is left out.
    const QString place =
        QStringList{p.postalCode, p.town,
                    p.province.isEmpty() ? QString()
                                         : QLatin1Char('(') + p.province + QLatin1Char(')')}
            .join(QLatin1Char(' '))
            .simplified();
    if (!place.isEmpty())
        h += esc(place) + QStringLiteral("<br>");
    if (!p.vatNumber().isEmpty())
        h += QStringLiteral("Partita IVA: %1<br>").arg(esc(p.vatNumber()));
    if (!p.taxCode.isEmpty())
        h += QStringLiteral("Codice fiscale: %1<br>").arg(esc(p.taxCode));
    return h + QStringLiteral("</td>");
}

// Takes plain text, since it escapes what it gets; ready markup passed in would show up as visible
// tags.
QString cell(const QString &text, bool right = false)
{
    return QStringLiteral("<td%1>%2</td>")
        .arg(right ? QStringLiteral(" align='right'") : QString(), esc(text));
}

} // namespace

QString page(const EInvoice &inv, const QString &fileName, int signatures)
{
    QString h = QStringLiteral("<html><body style='font-family: sans-serif;'>");
    h += QStringLiteral("<h2>%1 n. %2 del %3</h2>")
             .arg(esc(EInvoiceCodes::typeName(inv.type)), esc(inv.number),
                  esc(Formats::date(inv.date)));
    // Put together as plain text and escaped once as a whole when it enters the page, so the parts
    // must not be escaped here.
    QString origin = QStringLiteral("%1 (%2, %3)").arg(fileName, inv.type, inv.format);
    if (inv.bodies > 1)
        origin += QStringLiteral(", documento %1 di %2").arg(inv.body).arg(inv.bodies);
    // The count only decides whether the note appears; the number itself is not shown.
    if (signatures > 0)
        origin += QStringLiteral(", firmato digitalmente");
    h += QStringLiteral("<p><small>%1</small></p>").arg(esc(origin));
    h += QStringLiteral("<table width='100%' cellpadding='4'><tr>") +
         partyBlock(QStringLiteral("Cedente / prestatore"), inv.seller) +
         partyBlock(QStringLiteral("Cessionario / committente"), inv.buyer) +
         QStringLiteral("</tr></table>");
    for (const QString &r : inv.reasons)
        h += QStringLiteral("<p><i>%1</i></p>").arg(esc(r));

    h += QStringLiteral("<h3>Dettaglio</h3><table width='100%' border='1' cellspacing='0' "
                        "cellpadding='3'><tr><th>N.</th><th>Descrizione</th><th>Quantità</th>"
                        "<th>Prezzo</th><th>Totale</th><th>IVA %</th></tr>");
    for (const EInvoiceLine &l : inv.lines) {
        // trimmed() drops the blank left over when quantity or unit is missing, so "2" without a
        // unit gives "2". The nature code follows the rate in the same cell: "0.00" and "N4" give
        // "0.00 N4". The total has its own tags because money returns escaped text.
        h += QStringLiteral("<tr>") + cell(l.number) + cell(l.description) +
             cell((l.quantity + QLatin1Char(' ') + l.unit).trimmed(), true) +
             cell(l.unitPrice, true) + QStringLiteral("<td align='right'>") + money(l.total) +
             QStringLiteral("</td>") +
             cell(l.nature.isEmpty() ? l.vatRate : l.vatRate + QStringLiteral(" ") + l.nature,
                  true) +
             QStringLiteral("</tr>");
    }
    h += QStringLiteral("</table>");

    h += QStringLiteral("<h3>Riepilogo IVA</h3><table border='1' cellspacing='0' "
                        "cellpadding='3'><tr><th>Aliquota</th><th>Natura</th><th>Imponibile</th>"
                        "<th>Imposta</th><th>Esigibilità</th></tr>");
    for (const EInvoiceVatRow &v : inv.vat) {
        // arg works only on the literal right before it, because a member call binds tighter than
        // +. The cells are joined outside it, so a percent sign in a rate or a nature cannot be
        // taken for a placeholder.
        h += QStringLiteral("<tr>") + cell(v.rate, true) + cell(v.nature) +
             QStringLiteral("<td align='right'>%1</td><td align='right'>%2</td>")
                 .arg(money(v.taxable), money(v.tax)) +
             cell(v.chargeability) + QStringLiteral("</tr>");
    }
    h += QStringLiteral("</table>");

    h += QStringLiteral("<h3>Totali</h3><table cellpadding='3'>");
    h += QStringLiteral("<tr><td>Totale documento</td><td align='right'><b>%1</b></td></tr>")
             .arg(money(inv.signedTotal()));
    if (!inv.withholding.isZero())
        h += QStringLiteral("<tr><td>Ritenuta</td><td align='right'>%1</td></tr>")
                 .arg(money(inv.withholding));
    // For an invoice without instalments, this is the same expression the import uses as the
    // amount of its single due date.
    h += QStringLiteral("<tr><td>Da pagare</td><td align='right'>%1</td></tr></table>")
             .arg(money(inv.withSign(inv.amountToPay())));

    h += QStringLiteral("<h3>Pagamento</h3>");
    if (inv.instalments.isEmpty()) {
        h += QStringLiteral("<p>Il file non riporta dati di pagamento.</p>");
    } else {
        h += QStringLiteral("<table border='1' cellspacing='0' cellpadding='3'><tr><th>Rata</th>"
                            "<th>Scadenza</th><th>Importo</th><th>Modalità</th><th>IBAN</th>"
                            "<th>Istituto</th></tr>");
        // The row number is the position plus one, the same number the import stores as RATA.
        // dueDate gets the invoice's date here as it does there, so the page and the schedule show
        // the same day.
        for (int i = 0; i < inv.instalments.size(); ++i) {
            const EInvoiceInstalment &p = inv.instalments[i];
            h += QStringLiteral("<tr>") + cell(QString::number(i + 1), true) +
                 cell(Formats::date(p.dueDate(inv.date))) +
                 QStringLiteral("<td align='right'>%1</td>").arg(money(p.amount)) +
                 cell(EInvoiceCodes::paymentMode(p.mode)) + cell(p.iban) + cell(p.bank) +
                 QStringLiteral("</tr>");
        }
        h += QStringLiteral("</table>");
    }
    for (const QString &w : inv.warnings)
        h += QStringLiteral("<p style='color:#a00000'>%1</p>").arg(esc(w));
    return h + QStringLiteral("</body></html>");
}

} // namespace InvoiceHtml
