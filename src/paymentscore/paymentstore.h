#pragma once

#include "paymentscore/payment.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>

#include <optional>

class RecordWrite;
class TDM;
class Transaction;

// The one writer of TPAGAMENTI, the links between due dates and the entries that pay
// them. New links are numbered by the next-ID rule; each write is announced
// ("TPAGAMENTI") once committed. Given a RecordWrite, it reads and writes inside it;
// without, it reads what is committed and each write commits on its own, in the
// journal's transaction.
class PaymentStore final
{
public:
    explicit PaymentStore(TDM &dm, RecordWrite *write = nullptr);

    // The payments of a due date, oldest first.
    QVector<Payment> ofDueDate(int dueDate) const;
    // The payment an entry makes, if it pays a due date.
    std::optional<Payment> ofEntry(int entry) const;
    // What the entries have paid of a due date.
    Money paid(int dueDate) const;
    // What has been paid of each open due date paid in part (by due date ID).
    QHash<int, Money> paidOfOpen() const;

    // A payment with its entry's date and operation, as the schedule lists it.
    struct PaidEntry
    {
        Payment payment;
        QDate date;
        QString operation;
    };
    QVector<PaidEntry> paidEntries(int dueDate) const;

    Payment save(const Payment &payment);
    void remove(int id);
    // Every payment of a due date; the entries stay.
    void removeOfDueDate(int dueDate);

private:
    Transaction &reading() const;

    TDM &m_dm;
    RecordWrite *m_write;
};
