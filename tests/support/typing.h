#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// Types like a keyboard would, one character at a time, whatever the character
// (QTest::keyClicks only knows ASCII keys).
inline void typeText(QWidget *target, const QString &text)
{
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Empties a box the way a user does: select everything, delete it.
inline void clearBox(QWidget *box)
{
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
}
