#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

class TableView;
class TDM;

// What the contacts registry is narrowed to. It belongs to the program's run, not to
// the window: closing "Rubrica" and opening it again finds the same letter filter,
// and the selection last set on `DM->TRubrica` stays on the view until the filter
// is applied again.
//
// The letter filter is a name prefix (a letter button's letter, or what was typed
// in the name box); it keeps the names that begin with it, ignoring case (accented
// capitals fold as well), the typed text taken literally, "%" and "_" included. The
// digits condition keeps the names that begin with a digit and holds for the next
// application only. Every text enters the statement as a bound parameter.
class ContactsFilter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContactsFilter)
public:
    // The type box's entry that narrows nothing.
    static QString allTypes() { return QStringLiteral("Tutti"); }

    struct Condition
    {
        QString sql;
        QVariantList params;
    };

    // The filter of the running data module, made on first use; it ends with it.
    static ContactsFilter &of(TDM &dm);
    static ContactsFilter &current();

    QString letterFilter() const { return m_letter; }
    void setLetterFilter(const QString &prefix) { m_letter = prefix; }
    bool hasDigitsCondition() const { return m_digits; }
    void setDigitsCondition(bool on) { m_digits = on; }

    // The row condition for this state and the type box's text.
    Condition condition(const QString &type) const;
    // Sets the condition as the view's selection, reads the view (keeping the
    // current contact where it is still listed) and drops the digits condition.
    void apply(TableView &view, const QString &type);

private:
    explicit ContactsFilter(QObject *parent) : QObject(parent) {}

    QString m_letter;
    bool m_digits = false;
};
