#pragma once

#include "contactscore/contact.h"
#include "forms/editedvalue.h"
#include "forms/editorwindow.h"

#include <QHash>

#include <optional>

class ContactFiscalBox;
class FieldBinding;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// "Nuova Scheda" / "Modifica Scheda": the card of one contact, given as a value (a
// new one, or the contact as the list read it; the list sets the caption). The type
// is required before the name; saving hands the value to ContactStore, and saved()
// is what the archive then holds. Each box takes no more characters than its column
// holds.
class TFAnagrafica final : public EditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFAnagrafica)
public:
    explicit TFAnagrafica(const Contact &contact, QWidget *parent = nullptr);

    const std::optional<Contact> &saved() const { return m_edit.saved(); }
    QVariant savedId() const override { return m_edit.savedId(); }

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
    // The contact and its fiscal data (TRUBRICAFISCALE) in one commit.
    void writeRow() override;
    QString valueTable() const override;
    int valueId() const override { return m_edit.id(); }
    bool reloadValue() override;
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *addBox(const QString &field, const QString &name, int maxLength);
    void showValue(const Contact &c);
    Contact edited() const;

    EditedValue<Contact> m_edit;
    QHash<QString, FieldBinding *> m_bindings; // by column

    QComboBox *m_type;
    QPlainTextEdit *m_extra;
    ContactFiscalBox *m_fiscal;
    QList<QLineEdit *> m_boxes;
    bool m_orderSet = false;
};
