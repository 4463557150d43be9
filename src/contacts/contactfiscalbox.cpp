/*
 * Builds four line edits that limit what can be typed, and moves their texts to and from a
 * ContactFiscal. Typing is filtered only by character and length, so half-written codes are
 * possible; problem() judges the finished form, on the same normalised texts that value() hands
 * out for saving. User edits in the boxes are passed on as the single signal edited().
 */
#include "contacts/contactfiscalbox.h"

#include "einvoices/ownbusiness.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

QLineEdit *codeBox(const char *name, int maxLength, const QString &allowed, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMaxLength(maxLength);
    // The validator is a child of the box and is deleted with it. It restrains typing only:
    // setText() does not consult it.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(allowed), box));
    return box;
}

} // namespace

ContactFiscalBox::ContactFiscalBox(QWidget *parent)
    : QGroupBox(QStringLiteral("Dati fiscali"), parent)
{
    setObjectName(QStringLiteral("fiscalGroup"));
    // Blanks are allowed here, and the length is generous, so that a number can be typed or pasted
    // in groups.
    m_vat = codeBox("EPartitaIva", 30, QStringLiteral("[A-Za-z0-9 ]*"), this);
    m_taxCode = codeBox("ECodiceFiscale", 16, QStringLiteral("[A-Za-z0-9]*"), this);
    m_pec = codeBox("EPec", 255, QStringLiteral("[^\\s]*"), this);
    m_recipientCode = codeBox("ECodiceDestinatario", 7, QStringLiteral("[A-Za-z0-9]*"), this);
    auto *grid = new QGridLayout(this);
    const QList<std::pair<QString, QLineEdit *>> rows = {
        {QStringLiteral("Partita IVA :"), m_vat},
        {QStringLiteral("Codice fiscale :"), m_taxCode},
        {QStringLiteral("PEC :"), m_pec},
        {QStringLiteral("Codice destinatario :"), m_recipientCode}};
    // Two pairs to a row, label then box: the fourth entry (i = 3) lands in row 1, its label in
    // column 2 and its box in column 3.
    for (int i = 0; i < rows.size(); ++i) {
        auto *label = new QLabel(rows[i].first, this);
        label->setBuddy(rows[i].second);
        grid->addWidget(label, i / 2, (i % 2) * 2, Qt::AlignRight);
        grid->addWidget(rows[i].second, i / 2, (i % 2) * 2 + 1);
        // textEdited is emitted for the user's changes and not for setText(), so setValue() does
        // not raise edited().
        connect(rows[i].second, &QLineEdit::textEdited, this, &ContactFiscalBox::edited);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

void ContactFiscalBox::setValue(const ContactFiscal &f)
{
    m_vat->setText(f.vatNumber);
    m_taxCode->setText(f.taxCode);
    m_pec->setText(f.pec);
    m_recipientCode->setText(f.recipientCode);
}

ContactFiscal ContactFiscalBox::value() const
{
    return {ContactFiscalStore::normalise(m_vat->text()),
            ContactFiscalStore::normalise(m_taxCode->text()), m_pec->text().trimmed(),
            ContactFiscalStore::normalise(m_recipientCode->text())};
}

QList<QLineEdit *> ContactFiscalBox::inputs() const
{
    return {m_vat, m_taxCode, m_pec, m_recipientCode};
}

// Checks the boxes in their order on screen and stops at the first that fails. `box` must not be
// null; it is written only together with a returned reason, so the caller may read it only when
// the text is not empty.
QString ContactFiscalBox::problem(QLineEdit **box) const
{
    const ContactFiscal f = value();
    // A person's code has 16 characters. Its seven digit places also take the letters LMNPQRSTUV,
    // which stand in for digits when two people would otherwise share a code. The patterns accept
    // capitals only, while the boxes let small letters in, hence the check on value().
    static const QRegularExpression taxCode(QStringLiteral(
        "^([A-Z]{6}[0-9LMNPQRSTUV]{2}[A-Z][0-9LMNPQRSTUV]{2}[A-Z][0-9LMNPQRSTUV]{3}[A-Z]"
        "|[0-9]{11})$"));
    static const QRegularExpression recipient(QStringLiteral("^[A-Z0-9]{6,7}$"));
    // Exactly one "@", no blanks, and a dot inside the domain with something on both sides of it.
    static const QRegularExpression pec(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!f.vatNumber.isEmpty() && !OwnBusiness::isValidVatNumber(f.vatNumber)) {
        *box = m_vat;
        return QStringLiteral("Partita IVA non valida: scrivere le 11 cifre, o il codice del "
                              "paese seguito dal numero (IT01234567890).");
    }
    if (!f.taxCode.isEmpty() && !taxCode.match(f.taxCode).hasMatch()) {
        *box = m_taxCode;
        return QStringLiteral("Codice fiscale non valido: 16 caratteri per una persona, 11 cifre "
                              "per una società.");
    }
    if (!f.pec.isEmpty() && !pec.match(f.pec).hasMatch()) {
        *box = m_pec;
        return QStringLiteral("Indirizzo PEC non valido.");
    }
    if (!f.recipientCode.isEmpty() && !recipient.match(f.recipientCode).hasMatch()) {
        *box = m_recipientCode;
        return QStringLiteral("Codice destinatario non valido: 7 caratteri (6 per la pubblica "
                              "amministrazione).");
    }
    return {};
}
