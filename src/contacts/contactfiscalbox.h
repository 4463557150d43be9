#pragma once

#include "einvoices/contactfiscal.h"

#include <QGroupBox>

class QLineEdit;

// The card's "Dati fiscali" group: VAT number, tax code, PEC address and recipient
// code of the contact, kept in TRUBRICAFISCALE beside its TRUBRICA row.
class ContactFiscalBox final : public QGroupBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContactFiscalBox)
public:
    explicit ContactFiscalBox(QWidget *parent = nullptr);

    void setValue(const ContactFiscal &fiscal);
    ContactFiscal value() const;
    QList<QLineEdit *> inputs() const;
    // The Italian reason the boxes cannot be saved, and the box to correct; empty when
    // they can (every box may be empty).
    QString problem(QLineEdit **box) const;

signals:
    void edited();

private:
    QLineEdit *m_vat;
    QLineEdit *m_taxCode;
    QLineEdit *m_pec;
    QLineEdit *m_recipientCode;
};
