/*
 * Shows a backup's progress in two phases: setPercent() moves a bar from 0 to 100 during the copy,
 * then setChecking() turns it into a busy bar for the check. The change is one way, since nothing
 * sets the range back. The title bar has no close button, and close events and Escape are
 * swallowed, so the owner has to hide the window.
 */
#include "app/backupprogressdialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

BackupProgressDialog::BackupProgressDialog(const QString &archiveName, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_step(new QLabel(this)), m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("BackupProgressDialog"));
    setWindowTitle(QStringLiteral("Taccuro"));
    auto *title = new QLabel(QStringLiteral("Copia di sicurezza in corso…"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *archive = new QLabel(QStringLiteral("Archivio: %1").arg(archiveName), this);
    m_step->setText(QStringLiteral("Copia dell'archivio…"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(archive);
    layout->addWidget(m_step);
    layout->addWidget(m_bar);
    setFixedSize(360, 130);
    // Needs the fixed size set above: half of 360 x 130 is taken from the screen's centre.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void BackupProgressDialog::setPercent(int percent)
{
    // QProgressBar ignores a value outside its range, so 104 is shown as 100 rather than dropped.
    m_bar->setValue(qBound(0, percent, 100));
}

void BackupProgressDialog::setChecking()
{
    m_bar->setValue(100);
    // Busy, without a figure: the engine does not say how far its reading is.
    m_bar->setRange(0, 0);
    m_step->setText(QStringLiteral("Verifica della copia…"));
}

QString BackupProgressDialog::stepText() const
{
    return m_step->text();
}

int BackupProgressDialog::percent() const
{
    // A percentage only until setChecking(), which leaves the bar without a range.
    return m_bar->value();
}

void BackupProgressDialog::closeEvent(QCloseEvent *event)
{
    event->ignore(); // the backup ends on its own; the program closes after it
}

void BackupProgressDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog answers Escape with reject(), which hides the window without asking closeEvent().
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
