#include "forms/fixeddialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

FixedDialog::FixedDialog(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
}

void FixedDialog::showEvent(QShowEvent *event)
{
    if (!event->spontaneous() && !m_placed) {
        m_placed = true;
        // By now the window has the size its layout asks for, or the one it was
        // given; it keeps it.
        setFixedSize(size());
        QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (s) {
            QRect r(QPoint(0, 0), frameGeometry().size());
            r.moveCenter(s->availableGeometry().center());
            move(r.topLeft()); // also keeps QDialog from centring on the parent
        }
    }
    QDialog::showEvent(event);
}
