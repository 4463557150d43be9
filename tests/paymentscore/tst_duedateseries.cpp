/*
 * Checks the dates a repeating due date falls on, the reasons a series is refused, and the
 * document numbers found in a description. It works on plain values, without an archive. The dates
 * are turned into text by one helper, so that a failed case shows its whole run of dates at once.
 */
#include "paymentscore/duedatematch.h"
#include "paymentscore/duedateseries.h"
#include "support/printers.h"

#include <gtest/gtest.h>

namespace {

QDate d(int y, int m, int day)
{
    return {y, m, day};
}

// Asks for the occurrences from number 0 on. A dash marks a number the series does not reach, so
// its end shows in its place in the list.
QStringList dates(const DueDateSeries &s, int count)
{
    QStringList out;
    for (int n = 0; n < count; ++n) {
        const std::optional<QDate> date = s.occurrence(n);
        out << (date ? date->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("-"));
    }
    return out;
}

// Left at their defaults, until is a null date and times is empty, which gives a series without an
// end.
DueDateSeries series(int months, const QDate &start, const QDate &until = {},
                     std::optional<int> times = {})
{
    DueDateSeries s;
    s.months = months;
    s.start = start;
    s.until = until;
    s.times = times;
    return s;
}

} // namespace

// Each occurrence keeps the first one's day, or the month's last day when the month
// is shorter, and never drifts after a short month; the end is a day included or a
// number of times.
TEST(DueDateSeriesTest, OccurrencesOverMonthEndsAndLeapYears)
{
    const struct
    {
        const char *name;
        DueDateSeries series;
        QStringList expected;
    } cases[] = {
        {"monthly from 31 January",
         series(1, d(2027, 1, 31)),
         {"31/01/2027", "28/02/2027", "31/03/2027", "30/04/2027", "31/05/2027"}},
        {"monthly over a leap February",
         series(1, d(2028, 1, 31)),
         {"31/01/2028", "29/02/2028", "31/03/2028", "30/04/2028", "31/05/2028"}},
        {"every two months from 31 December",
         series(2, d(2026, 12, 31)),
         {"31/12/2026", "28/02/2027", "30/04/2027", "30/06/2027", "31/08/2027"}},
        {"quarterly from 30 November",
         series(3, d(2027, 11, 30)),
         {"30/11/2027", "29/02/2028", "30/05/2028", "30/08/2028", "30/11/2028"}},
        {"every six months from 31 August",
         series(6, d(2027, 8, 31)),
         {"31/08/2027", "29/02/2028", "31/08/2028", "28/02/2029", "31/08/2029"}},
        {"yearly from 29 February",
         series(12, d(2028, 2, 29)),
         {"29/02/2028", "28/02/2029", "28/02/2030", "28/02/2031", "29/02/2032"}},
        {"until a day, that day included",
         series(1, d(2027, 1, 15), d(2027, 3, 15)),
         {"15/01/2027", "15/02/2027", "15/03/2027", "-", "-"}},
        {"a number of times",
         series(1, d(2027, 1, 15), {}, 2),
         {"15/01/2027", "15/02/2027", "-", "-", "-"}},
    };
    // A monthly step from 28/02/2027 would give 28/03/2027; the expected 31/03/2027 needs each
    // date reckoned from the start. Five are asked for even where a series ends sooner, so the
    // dashes are compared too.
    for (const auto &c : cases)
        EXPECT_EQ(dates(c.series, 5), c.expected) << c.name;
}

// refusal() returns the message for the user, or an empty text when the series can be kept. Four
// months is refused as a step, while the table above uses 1, 2, 3, 6 and 12.
TEST(DueDateSeriesTest, ASeriesThatCannotBeKeptIsRefused)
{
    EXPECT_EQ(series(1, d(2027, 3, 1), d(2027, 2, 28)).refusal(),
              "Attenzione, la ripetizione termina prima di iniziare!");
    EXPECT_EQ(series(1, d(2027, 3, 1), {}, 0).refusal(),
              "Attenzione, il numero di volte deve essere almeno 1!");
    EXPECT_EQ(series(4, d(2027, 3, 1)).refusal(), "Attenzione, la ripetizione non è valida!");
    // Ending on its first day: one occurrence.
    EXPECT_EQ(series(1, d(2027, 3, 1), d(2027, 3, 1)).refusal(), "");
    EXPECT_EQ(dates(series(1, d(2027, 3, 1), d(2027, 3, 1)), 2), QStringList({"01/03/2027", "-"}));
}

TEST(DueDateMatchTest, DocumentNumbersOfADescription)
{
    // The number is taken after "Fattura" or "Ft.", with or without "n." or "nr", and the date
    // that follows is left out. Numbers without such a word, as in "Rata 3 di 12", give nothing.
    const struct
    {
        const char *description;
        QStringList numbers;
    } cases[] = {
        {"Fattura 2026/15 del 03/05/2026", {"2026/15"}},
        {"Fattura n. 118 Enel", {"118"}},
        {"Ft. nr 7-B", {"7-B"}},
        {"Affitto maggio 2026", {}},
        {"Rata 3 di 12", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DueDateMatch::documentNumbers(c.description), c.numbers) << c.description;
}
