#pragma once

#include "support/typing.h"
#include "support/windowdriver.h"
#include "widgets/datebox.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTest>

// The user's hands on the journal register's period: its month and year boxes and
// its two date boxes.

// The month and year as a user sets them: arrows on the year, keys on the month.
inline void choose(const QWidget &journalRegister, int monthIndex, int yearValue)
{
    auto *y = child<QSpinBox>(journalRegister, "yearBox");
    y->setFocus();
    while (y->value() < yearValue)
        QTest::keyClick(y, Qt::Key_Up);
    while (y->value() > yearValue)
        QTest::keyClick(y, Qt::Key_Down);
    auto *m = child<QComboBox>(journalRegister, "monthBox");
    m->setFocus();
    while (m->currentIndex() < monthIndex)
        QTest::keyClick(m, Qt::Key_Down);
    while (m->currentIndex() > monthIndex)
        QTest::keyClick(m, Qt::Key_Up);
}

// A date typed over the whole of the date box `box`, digits only, as the user types it.
inline void typeDate(const QWidget &journalRegister, const char *box, const char *digits)
{
    auto *d = child<DateBox>(journalRegister, box);
    d->setFocus();
    d->selectAll();
    typeText(d, QLatin1String(digits));
}
