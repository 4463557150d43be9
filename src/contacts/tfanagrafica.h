#pragma once

#include "forms/editorwindow.h"

class ContactFiscalBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// "Nuova Scheda" / "Modifica Scheda": the card of one contact, the current row of
// `DM->TRubrica`, which the list has put into insert or edit state (and whose
// caption it sets). The type is required before the name; saving commits
// `TSTRubrica`. Each box takes no more characters than its column holds.
class TFAnagrafica final : public EditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFAnagrafica)
public:
    explicit TFAnagrafica(QWidget *parent = nullptr);

    // The six types, in the order the type box offers them.
    static QStringList types();

    QComboBox *CBTipo() const { return m_type; }
    QPlainTextEdit *MExtra() const { return m_extra; }
    ContactFiscalBox *fiscalGroup() const { return m_fiscal; }
    // The single-line box bound to `field` (e.g. "PROVINCIA"), null when none is.
    QLineEdit *box(const QString &field) const;
    // The inputs in the order the focus walks through them.
    QList<QWidget *> inputs() const;

protected:
    bool validate() override;
    // The row and its fiscal data (TRUBRICAFISCALE) in one commit.
    void writeRow() override;
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *addBox(const QString &field, const QString &name, int maxLength);

    QComboBox *m_type;
    QPlainTextEdit *m_extra;
    ContactFiscalBox *m_fiscal;
    QList<QLineEdit *> m_boxes;
    bool m_orderSet = false;
};
