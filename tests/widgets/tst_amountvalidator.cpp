#include "support/printers.h"
#include "widgets/amountvalidator.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// An amount box takes no more whole digits than the archive holds to the cent, with
// or without the points that group thousands, however long the box may be.
TEST(AmountValidator, RefusesTheDigitBeyondTheLargestAmount)
{
    const struct
    {
        const char *typed;
        const char *kept;
    } cases[] = {
        {"9000000000000,00", "9000000000000,00"},
        {"9000000000000,01", "9000000000000,0"},
        {"99999999999999,99", "999999999999,99"},
        {"9.000.000.000.000,00", "9.000.000.000.000,00"},
        {"999.999.999.999.999,99", "999.999.999.999.,99"}, // the save says it is no amount
        {"-12345678901234.5", "-1234567890123.5"},
        {"1234,56", "1234,56"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit box;
        box.setValidator(new AmountValidator(QStringLiteral("0-9.,+-"), 30, &box));
        QTest::keyClicks(&box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box.text(), QString::fromLatin1(c.kept));
    }
}
