/*
 * Slows down repeated wrong passwords: each wrong try raises a count, the count sets a wait, and a
 * single-shot timer turns the controls back on before announcing that the wait is over.
 */
#include "journal/passwordtries.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>

PasswordTries::PasswordTries(const QVector<QWidget *> &controls, QObject *parent)
    : QObject(parent), m_wait(new QTimer(this))
{
    for (QWidget *w : controls)
        m_controls << w;
    m_wait->setSingleShot(true);
    connect(m_wait, &QTimer::timeout, this, [this] {
        for (const QPointer<QWidget> &w : m_controls)
            if (w)
                w->setEnabled(true);
        emit ready();
    });
}

int PasswordTries::waitAfter(int wrongTries)
{
    if (wrongTries < 2)
        return 0;
    // Two wrong tries give 1 second, three give 2, seven give 32, and eight give 64, cut to 60.
    // The inner limit stops the shift at 6, so a long run cannot overflow it.
    return std::min(60, 1 << std::min(wrongTries - 2, 6));
}

bool PasswordTries::waiting() const
{
    return m_wait->isActive();
}

QString PasswordTries::wrong()
{
    const int wait = waitAfter(++m_wrong);
    if (wait == 0)
        return {};
    for (const QPointer<QWidget> &w : m_controls)
        if (w)
            w->setEnabled(false);
    m_wait->start(wait * 1000);
    return wait == 1 ? QStringLiteral(" Attendere un secondo prima di riprovare.")
                     : QStringLiteral(" Attendere %1 secondi prima di riprovare.").arg(wait);
}
