#pragma once

#include <QVariant>

#include <cmath>

// The total of due-date amounts. IMPORTO is a single-precision column: 12.345,67 is
// held as 12.345,669921875, and 20,000 of them added as doubles drift by euros from
// what the rows show. A total is therefore the sum of the amounts as shown, each
// rounded to the cent and added in whole cents, where every addition is exact.
class ScheduleTotal final
{
public:
    void add(const QVariant &amount)
    {
        if (!amount.isNull())
            m_cents += static_cast<qint64>(std::llround(amount.toDouble() * 100.0));
    }
    double value() const { return double(m_cents) / 100.0; }

private:
    qint64 m_cents = 0;
};
