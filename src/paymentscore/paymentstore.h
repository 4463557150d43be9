#pragma once

#include "paymentscore/payment.h"

#include <QVector>

#include <optional>

class RecordWrite;
class TDM;
class Transaction;

// The one writer of TPAGAMENTI, the links between due dates and the entries that pay
// them. New links are numbered by the next-ID rule; each write is announced
// ("TPAGAMENTI") once committed. Given a RecordWrite, it reads and writes inside it;
// without, it reads in the journal's transaction and each write commits on its own.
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

    Payment save(const Payment &payment);
    void remove(int id);
    // Every payment of a due date; the entries stay.
    void removeOfDueDate(int dueDate);

private:
    Transaction &reading() const;

    TDM &m_dm;
    RecordWrite *m_write;
};
