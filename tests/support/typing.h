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
