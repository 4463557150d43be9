#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>

class QTimer;
class QWidget;

// The rule on repeated wrong passwords of the journal's windows: the first wrong try
// may be a slip; from the second on, each makes the next one wait longer (1, 2, 4 …
// seconds, at most a minute), with the password's box and buttons off meanwhile.
class PasswordTries final : public QObject
{
    Q_OBJECT
public:
    // `controls` are turned off while the wait lasts.
    PasswordTries(const QVector<QWidget *> &controls, QObject *parent);

    // The seconds the next try must wait after `wrongTries` wrong ones.
    static int waitAfter(int wrongTries);

    bool waiting() const;
    // After a wrong try: starts the wait it earns and returns what to add to the
    // message (" Attendere … prima di riprovare."), empty when there is none.
    QString wrong();
    // After the right one: the count starts again.
    void right() { m_wrong = 0; }

signals:
    // The wait is over: the controls are on again.
    void ready();

private:
    QVector<QPointer<QWidget>> m_controls;
    QTimer *m_wait;
    int m_wrong = 0;
};
