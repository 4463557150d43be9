#include "formats/formats.h"
#include "support/printers.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Amounts as the user reads and types them: two decimals, "." for thousands, ","
// for decimals. A value is rounded as the decimal number it stands for (2,675 typed
// is 2,68, although the nearest double lies just below), halves away from zero.
TEST(Formats, AmountsRoundTheDecimalTheyStandFor)
{
    double tenths = 0;
    for (int i = 0; i < 1000; ++i)
        tenths += 0.1; // 99.9999999999986
    const struct
    {
        double value;
        const char *shown;
    } cases[] = {
        {0.005, "0,01"},
        {1.005, "1,01"},
        {2.675, "2,68"},
        {1.115, "1,12"},
        {10.075, "10,08"},
        {-0.005, "-0,01"},
        {-2.675, "-2,68"},
        {0.0049, "0,00"},
        {1.0049, "1,00"},
        {-0.0, "0,00"},
        {-0.004, "0,00"},
        {-1e-12, "0,00"},
        {0.1 + 0.2, "0,30"},
        {tenths, "100,00"},
        {1234.5, "1.234,50"},
        {-1234567.891, "-1.234.567,89"},
        {999.995, "1.000,00"},
        {1e15, "1.000.000.000.000.000,00"},
        {123456789012.345, "123.456.789.012,35"},
        {-9e17, "-900.000.000.000.000.000,00"},
    };
    const QString sym = Formats::currencySymbol();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const QString shown = QString::fromUtf8(c.shown);
        EXPECT_EQ(Formats::number(c.value), shown);
        EXPECT_EQ(Formats::money(c.value),
                  shown.startsWith('-') ? "-" + sym + " " + shown.mid(1) : sym + " " + shown);
        // Shown, but beyond what the archive holds to the cent: never read back.
        const bool holdable = std::fabs(c.value) <= Formats::kMaxAmount;
        bool ok = false;
        EXPECT_EQ(Formats::parseAmount(shown, &ok), holdable ? Formats::roundCents(c.value) : 0.0);
        EXPECT_EQ(ok, holdable);
        EXPECT_FALSE(std::signbit(Formats::roundCents(c.value)) &&
                     Formats::roundCents(c.value) == 0);
    }
}

TEST(Formats, OtherDecimalsRoundTheSameWay)
{
    // What is dropped decides: 0.15 loses exactly a half and goes up to 0,2, while 0.125 loses
    // only 0.025 and stays at 0,1. Missing digits are filled with zeros, as in 12,5000.
    const struct
    {
        double value;
        int decimals;
        const char *shown;
    } cases[] = {
        {2.5, 0, "3"},        {-2.5, 0, "-3"},      {-0.4, 0, "0"},
        {1234.4, 0, "1.234"}, {1.0005, 3, "1,001"}, {-0.0004, 3, "0,000"},
        {0.125, 1, "0,1"},    {0.15, 1, "0,2"},     {12.5, 4, "12,5000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.decimals));
        EXPECT_EQ(Formats::number(c.value, c.decimals), QString::fromUtf8(c.shown));
    }
}

TEST(Formats, ParseAmountTakesOnlyWellFormedAmounts)
{
    const QString sym = Formats::currencySymbol();
    const struct
    {
        QString text;
        double value; // NAN: refused
    } cases[] = {
        {"1.234,50", 1234.5},
        {"1234,5", 1234.5},
        {"1234.5", 1234.5},
        {"12,", NAN}, // a text that ends in a separator lost its cents
        {"1.234.567,", NAN},
        {"1234.", NAN},
        {sym + " 12,", NAN},
        {",5", 0.5},
        {" 7 ", 7},
        {"+7", 7},
        {"-1.234,50", -1234.5},
        {"1.234.567,00", 1234567},
        {sym + " 1.234,50", 1234.5},
        {"-" + sym + " 1.234,50", -1234.5}, // as money() shows a negative amount
        {"-", NAN},
        {"", NAN},
        {",", NAN},
        {"1,2,3", NAN},
        {"1,234.50", NAN},
        {"1.234,5.0", NAN},
        {"12.34,5", NAN},
        {"1.2345,00", NAN},
        {"1,5e3", NAN},
        {"abc", NAN},
        {"nan", NAN},
        {"inf", NAN},
        // The archive holds amounts to the cent only up to its largest one.
        {"9.000.000.000.000,00", 9000000000000.0},
        {"-8999999999999,99", -8999999999999.99},
        {"9.000.000.000.000,01", NAN},
        {"999.999.999.999.999,99", NAN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        bool ok = !std::isnan(c.value);
        const double v = Formats::parseAmount(c.text, &ok);
        EXPECT_EQ(ok, !std::isnan(c.value));
        EXPECT_EQ(v, std::isnan(c.value) ? 0.0 : c.value);
    }
}

TEST(Formats, DatesAndMoneyIgnoreTheSystemLocale)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Day and month are both below 13, so a swapped order would still make a valid date, 2 March,
    // and fail here as a wrong value.
    EXPECT_EQ(Formats::date(QDate(2010, 2, 3)), "03/02/2010");
    EXPECT_EQ(Formats::parseDate("03/02/2010"), QDate(2010, 2, 3));
    const QString sym = Formats::currencySymbol();
    EXPECT_EQ(Formats::money(1234.5), sym + " 1.234,50");
    EXPECT_EQ(Formats::money(-0.001), sym + " 0,00");
    EXPECT_EQ(Formats::money(-1234567.891), "-" + sym + " 1.234.567,89");
    double sum = 0;
    for (int i = 0; i < 1000; ++i)
        sum += 0.1;
    EXPECT_EQ(Formats::number(sum), "100,00");
    // EXPECT_ checks carry on after a failure, so this is reached even then and later tests do not
    // run under the US locale.
    QLocale::setDefault(QLocale::c());
}

// The exact money type reads and writes the same texts as the doubles do, and its
// sums are exact where the doubles' drift.
TEST(Formats, MoneyReadsAndWritesTheSameTextsExactly)
{
    const QString sym = Formats::currencySymbol();
    // Every text parseAmount() takes or refuses, the same way.
    for (const QString &text :
         {QString("1.234,50"), QString("1234,5"), QString("1234.5"), QString("12,"),
          QString("1.234.567,"), QString(",5"), QString(" 7 "), QString("+7"), QString("-1.234,50"),
          sym + " 1.234,50", "-" + sym + " 1.234,50", QString("-"), QString(""), QString("1,2,3"),
          QString("1,234.50"), QString("12.34,5"), QString("1,5e3"), QString("abc"),
          QString("inf")}) {
        SCOPED_TRACE(text.toStdString());
        bool okDouble = false;
        bool okMoney = false;
        const double d = Formats::parseAmount(text, &okDouble);
        const Money m = Formats::parseMoney(text, &okMoney);
        EXPECT_EQ(okMoney, okDouble);
        EXPECT_EQ(m, Money::fromDouble(d));
    }
    constexpr qint64 kRefused = std::numeric_limits<qint64>::min();
    const struct
    {
        const char *text;
        qint64 micros; // kRefused: refused
        const char *shown;
    } cases[] = {
        {"0,10", 100000, "€ 0,10"},
        {"1.234.567.890,12", 1234567890120000, "€ 1.234.567.890,12"},
        {"0,0000005", 1, "€ 0,00"},   // beyond the millionths: rounded
        {"-0,0000005", -1, "€ 0,00"}, // never "-€ 0,00"
        {"2,675", 2675000, "€ 2,68"}, // halves away from zero
        {"-2,675", -2675000, "-€ 2,68"},
        {"9.000.000.000.000,00", 9000000000000000000, "€ 9.000.000.000.000,00"},
        {"9000000000000,01", kRefused, ""},
        {"99999999999999999999", kRefused, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = false;
        const Money m = Formats::parseMoney(QString::fromUtf8(c.text), &ok);
        EXPECT_EQ(ok, c.micros != kRefused);
        if (c.micros == kRefused)
            continue;
        EXPECT_EQ(m.micros(), c.micros);
        EXPECT_EQ(Formats::money(m), QString::fromUtf8(c.shown).replace("€", sym));
    }
    Money sum;
    for (int i = 0; i < 1000; ++i)
        sum += Formats::parseMoney("0,10", nullptr);
    EXPECT_EQ(sum, Money::fromCents(10000));
    EXPECT_EQ(Formats::number(Money::fromMicros(1234567), 3), "1,235");
    EXPECT_EQ(Formats::number(Money::fromMicros(-1500000), 0), "-2");
    EXPECT_EQ(Formats::editableAmount(Money::fromCents(123450)), "1234,5");
    EXPECT_EQ(Formats::editableAmount(Money::fromCents(8000)), "80");
    EXPECT_EQ(Formats::editableAmount(Money::fromCents(-25)), "-0,25");
    // A FLOAT column's value: the nearest millionth of what it holds.
    EXPECT_EQ(Money::fromDouble(double(12.34f)), Money::fromCents(1234));
    EXPECT_EQ(Money::fromDouble(std::nan("")), Money());
}
