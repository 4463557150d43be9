/*
 * Derives the due days and payable amounts of an invoice from its stored fields and gives the
 * Italian words for its codes. The sums leave the document type aside: for a credit note the
 * caller applies withSign to them. The code tables are built on first use and only read
 * afterwards.
 */
#include "einvoices/einvoice.h"

#include <QHash>

QDate EInvoiceInstalment::dueDate(const QDate &invoiceDate) const
{
    // A date given in the file wins even when payment terms are given too.
    if (due.isValid())
        return due;
    const QDate from = termsFrom.isValid() ? termsFrom : invoiceDate;
    // Both -1 (not given) and 0 days give the starting day itself. The terms are calendar days,
    // not months: 31 January plus 30 days is 2 March in a common year. Without a valid starting
    // day the result is an invalid date.
    return termDays > 0 ? from.addDays(termDays) : from;
}

Money EInvoice::amountToPay() const
{
    // For example, a total of 1220.00 with 200.00 withheld and one "S" row with 220.00 of VAT
    // leaves 800.00.
    Money pay = total - withholding;
    // Under split payment the buyer pays the VAT to the State, not to the seller.
    for (const EInvoiceVatRow &row : vat) {
        // Decided row by row, since one invoice may mix split-payment rows with others. The
        // comparison is exact; the reader stores the letter in upper case.
        if (row.chargeability == QLatin1String("S"))
            pay -= row.tax;
    }
    return pay;
}

Money EInvoice::instalmentSum() const
{
    // An invoice without instalments gives this starting value, so test the list itself to tell
    // "none given" from a sum of zero.
    Money sum;
    for (const EInvoiceInstalment &i : instalments)
        sum += i.amount;
    return sum;
}

namespace EInvoiceCodes {

QString typeName(const QString &type)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("TD01"), QStringLiteral("Fattura")},
        {QStringLiteral("TD02"), QStringLiteral("Acconto su fattura")},
        {QStringLiteral("TD03"), QStringLiteral("Acconto su parcella")},
        {QStringLiteral("TD04"), QStringLiteral("Nota di credito")},
        {QStringLiteral("TD05"), QStringLiteral("Nota di debito")},
        {QStringLiteral("TD06"), QStringLiteral("Parcella")},
        {QStringLiteral("TD16"), QStringLiteral("Integrazione reverse charge interno")},
        {QStringLiteral("TD17"), QStringLiteral("Autofattura servizi dall'estero")},
        {QStringLiteral("TD18"), QStringLiteral("Integrazione beni intracomunitari")},
        {QStringLiteral("TD19"), QStringLiteral("Autofattura beni art. 17 c. 2")},
        {QStringLiteral("TD20"), QStringLiteral("Autofattura per regolarizzazione")},
        {QStringLiteral("TD21"), QStringLiteral("Autofattura per splafonamento")},
        {QStringLiteral("TD22"), QStringLiteral("Estrazione beni da deposito IVA")},
        {QStringLiteral("TD23"), QStringLiteral("Estrazione beni da deposito IVA con versamento")},
        {QStringLiteral("TD24"), QStringLiteral("Fattura differita")},
        {QStringLiteral("TD25"), QStringLiteral("Fattura differita (triangolazione)")},
        {QStringLiteral("TD26"), QStringLiteral("Cessione di beni ammortizzabili")},
        {QStringLiteral("TD27"), QStringLiteral("Fattura per autoconsumo")},
        {QStringLiteral("TD28"), QStringLiteral("Acquisti da San Marino")},
    };
    // The lookup minds the case: "td01" would come back unchanged. The reader upper-cases the code
    // before storing it.
    return names.value(type, type);
}

QString paymentMode(const QString &mode)
{
    // Unlike the names in typeName, these begin in lower case, except for acronyms and proper
    // names; a new entry should follow suit.
    static const QHash<QString, QString> names = {
        {QStringLiteral("MP01"), QStringLiteral("contanti")},
        {QStringLiteral("MP02"), QStringLiteral("assegno")},
        {QStringLiteral("MP03"), QStringLiteral("assegno circolare")},
        {QStringLiteral("MP04"), QStringLiteral("contanti presso Tesoreria")},
        {QStringLiteral("MP05"), QStringLiteral("bonifico")},
        {QStringLiteral("MP06"), QStringLiteral("vaglia cambiario")},
        {QStringLiteral("MP07"), QStringLiteral("bollettino bancario")},
        {QStringLiteral("MP08"), QStringLiteral("carta di pagamento")},
        {QStringLiteral("MP09"), QStringLiteral("RID")},
        {QStringLiteral("MP10"), QStringLiteral("RID utenze")},
        {QStringLiteral("MP11"), QStringLiteral("RID veloce")},
        {QStringLiteral("MP12"), QStringLiteral("RIBA")},
        {QStringLiteral("MP13"), QStringLiteral("MAV")},
        {QStringLiteral("MP14"), QStringLiteral("quietanza erario")},
        {QStringLiteral("MP15"), QStringLiteral("giroconto su conti di contabilità speciale")},
        {QStringLiteral("MP16"), QStringLiteral("domiciliazione bancaria")},
        {QStringLiteral("MP17"), QStringLiteral("domiciliazione postale")},
        {QStringLiteral("MP18"), QStringLiteral("bollettino di c/c postale")},
        {QStringLiteral("MP19"), QStringLiteral("SEPA Direct Debit")},
        {QStringLiteral("MP20"), QStringLiteral("SEPA Direct Debit CORE")},
        {QStringLiteral("MP21"), QStringLiteral("SEPA Direct Debit B2B")},
        {QStringLiteral("MP22"), QStringLiteral("trattenuta su somme già riscosse")},
        {QStringLiteral("MP23"), QStringLiteral("PagoPA")},
    };
    // An instalment without a mode has an empty code and gets an empty text back.
    return names.value(mode, mode);
}

} // namespace EInvoiceCodes
