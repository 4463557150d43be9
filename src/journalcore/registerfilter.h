#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

#include <utility>

// The selection of the journal register: a period, four texts matched without regard
// to letter case against their columns, and a scope. It builds the SQL conditions
// that select the register's rows and the earlier entries its opening balances sum;
// both come from one builder, so a row and an opening can never disagree on what a
// filter text means. Every user text travels as a bound parameter.
class RegisterFilter final
{
public:
    enum class Scope { All, CashOnly, BankOnly };
    enum class Opening { Cash, Bank, OffCash };

    // A WHERE condition (without the word WHERE) and its parameters, in order.
    struct Condition
    {
        QString sql;
        QVariantList params;
    };

    QDate periodStart;
    QDate periodEnd;
    QString bank;        // matched against BANCA, whatever the scope
    QString operation;   // DESCRIZIONE
    QString counterpart; // CONTROPARTE
    QString category;    // GRUPPO
    Scope scope = Scope::All;

    // The register's rows: the period and every non-empty member.
    Condition rowCondition() const;
    // The entries before the period that meet the same members; they make the
    // opening balances.
    Condition openingCondition() const;
    // The members without any date part: what a cache of sums per day is keyed on.
    Condition memberCondition() const;
    // The date part of openingCondition(): the day before the period start.
    QDate openingBound() const { return periodStart.addDays(-1); }

    // The plain statement for one opening balance: SUM of the raw amounts over every
    // earlier entry. Too slow for every refresh of a large journal, it is kept as the
    // reference the cached sums are checked against. It leaves out the ID <> 0 part
    // of openingCondition(), which only matters for entries with ID 0.
    Condition openingStatement(Opening which) const;

    // True when both select the same entries apart from the period.
    bool sameMembers(const RegisterFilter &other) const;

    // The first and last day of a month (1 to 12) of a year; invalid dates for a
    // month outside that range.
    static std::pair<QDate, QDate> monthPeriod(int month, int year);

    friend bool operator==(const RegisterFilter &, const RegisterFilter &) = default;

private:
    // The one builder: the date part given by the caller, then ID, then the members.
    Condition build(const QString &datePart, const QVariantList &dateParams) const;
};
