#pragma once

#include "formats/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// One party of an electronic invoice: the seller (CedentePrestatore) or the buyer
// (CessionarioCommittente), as the file names it.
struct EInvoiceParty
{
    QString vatCountry; // IdFiscaleIVA/IdPaese, "IT"
    QString vatCode;    // IdFiscaleIVA/IdCodice, "01234567890"
    QString taxCode;    // CodiceFiscale
    QString name;       // Denominazione, or Nome and Cognome
    QString address;    // Indirizzo and NumeroCivico
    QString postalCode; // CAP
    QString town;       // Comune
    QString province;   // Provincia, two letters
    QString country;    // Nazione
    QString email;      // Contatti/Email

    // "IT01234567890", or empty when the party has no VAT number.
    QString vatNumber() const { return vatCode.isEmpty() ? QString() : vatCountry + vatCode; }
};

// One line of the goods and services (DettaglioLinee), its numbers as the file
// writes them, for showing; only the line's total is read as money.
struct EInvoiceLine
{
    QString number;
    QString description;
    QString quantity;
    QString unit;
    QString unitPrice;
    Money total;
    QString vatRate;
    QString nature;
};

// One row of the VAT summary (DatiRiepilogo).
struct EInvoiceVatRow
{
    QString rate;
    QString nature;
    Money taxable;
    Money tax;
    QString chargeability; // EsigibilitaIVA: "I", "D", "S" (split payment)
};

// One payment instalment (DettaglioPagamento).
struct EInvoiceInstalment
{
    QDate due;         // DataScadenzaPagamento; invalid when the file gives none
    QDate termsFrom;   // DataRiferimentoTerminiPagamento
    int termDays = -1; // GiorniTerminiPagamento; -1 when not given
    Money amount;      // ImportoPagamento, as in the file (positive)
    QString mode;      // ModalitaPagamento, "MP05"
    QString iban;
    QString bank;        // IstitutoFinanziario
    QString beneficiary; // Beneficiario

    // The day it falls due: the file's date, else the terms counted from their
    // reference date or from `invoiceDate`, else the invoice date itself.
    QDate dueDate(const QDate &invoiceDate) const;
};

// One invoice: one body (FatturaElettronicaBody) of a FatturaPA file, with the
// header's parties. Amounts are exact, read from the file's decimal text to the cent.
struct EInvoice
{
    QString format; // "FPR12" (between private parties) or "FPA12" (to the public sector)
    int body = 1;   // which body of the file, from 1
    int bodies = 1; // how many the file has
    EInvoiceParty seller;
    EInvoiceParty buyer;
    QString recipientCode; // DatiTrasmissione/CodiceDestinatario
    QString recipientPec;  // DatiTrasmissione/PECDestinatario
    QString type;          // TipoDocumento, "TD01"
    QString currency;      // Divisa, "EUR"
    QDate date;
    QString number;
    Money total; // ImportoTotaleDocumento, or the VAT summary's sum without it
    bool totalGiven = false;
    Money withholding;    // DatiRitenuta/ImportoRitenuta, summed
    QStringList reasons;  // Causale
    QString paymentTerms; // CondizioniPagamento, "TP02"
    QList<EInvoiceLine> lines;
    QList<EInvoiceVatRow> vat;
    QList<EInvoiceInstalment> instalments;
    // What was changed to fit the archive, or is odd but readable, in Italian.
    QStringList warnings;

    // A credit note lowers what is owed: its amounts count negative.
    bool isCreditNote() const { return type == QLatin1String("TD04"); }
    Money withSign(Money amount) const { return isCreditNote() ? -amount : amount; }
    // The total with its sign: negative for a credit note.
    Money signedTotal() const { return withSign(total); }
    // What the buyer pays: the total less withholdings and split-payment VAT.
    Money amountToPay() const;
    // The instalments summed, as in the file.
    Money instalmentSum() const;
};

// The Italian words of the codes a file carries.
namespace EInvoiceCodes {

// "Fattura", "Nota di credito", … for TD01, TD04, …; the code itself when unknown.
QString typeName(const QString &type);
// "bonifico" for MP05, "contanti" for MP01, …; the code itself when unknown.
QString paymentMode(const QString &mode);

} // namespace EInvoiceCodes
