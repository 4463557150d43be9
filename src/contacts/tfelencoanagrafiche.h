#pragma once

#include "forms/fixeddialog.h"

#include <QMap>

class ListPanel;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// "Rubrica": the contacts of `DM->TRubrica` narrowed by a letter button, "123..."
// (names beginning with a digit), the name box and the type box, with a read-only
// panel showing the current contact, its mail and web buttons, "&Nuovo",
// "&Modifica", "&Elimina" and "&Stampa". What it is narrowed to belongs to the
// program's run (ContactsFilter): opening the window again finds the same contacts,
// with no button bold. It hands nothing back; whoever opened it reads the names
// again. Show it with exec().
class TFElencoAnagrafiche final : public FixedDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFElencoAnagrafiche)
public:
    explicit TFElencoAnagrafiche(QWidget *parent = nullptr);

    ListPanel *contacts() const { return m_contacts; }
    QPushButton *letterButton(QChar letter) const { return m_letters.value(letter.toUpper()); }
    QPushButton *digitsButton() const { return m_digits; }
    QPushButton *allButton() const { return m_all; }
    QPushButton *printButton() const { return m_print; }
    QLineEdit *nameBox() const { return m_name; }
    QComboBox *typeBox() const { return m_type; }
    QToolButton *mailButton(int which) const { return which == 2 ? m_mail2 : m_mail1; }
    QToolButton *webButton() const { return m_web; }
    // The detail panel's box showing `field` of the current contact.
    QWidget *detail(const QString &field) const { return m_details.value(field); }
    // The filter button shown bold, null when none is.
    QPushButton *boldButton() const;

public slots:
    // The printed list (RepRubrica) of the contacts listed now, in the preview.
    void BStampaClick();
    void applyFilter();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeButtons();
    QWidget *makeFilterGroup();
    QWidget *makeDetails();
    void letterClicked(QPushButton *button);
    void digitsClicked();
    void allClicked();
    void nameEdited(const QString &text);
    void setBold(QPushButton *button); // null: all plain
    void clearNameBox();
    void openMail(const QString &field);
    void openWeb();

    ListPanel *m_contacts;
    QMap<QChar, QPushButton *> m_letters;
    QList<QPushButton *> m_filterButtons; // the 26 letters and "123..."
    QPushButton *m_digits;
    QPushButton *m_all;
    QPushButton *m_print;
    QLineEdit *m_name;
    QString m_acceptedName; // the name box's last text the filter took
    QComboBox *m_type;
    QToolButton *m_mail1;
    QToolButton *m_mail2;
    QToolButton *m_web;
    QMap<QString, QWidget *> m_details;
};
