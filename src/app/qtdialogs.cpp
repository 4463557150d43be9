#include "app/qtdialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QWidget *parentWindow()
{
    return QApplication::activeWindow();
}

} // namespace

void QtDialogs::notify(const QString &text)
{
    if (text.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Messaggio di notifica"), text,
                    QMessageBox::NoButton, parentWindow());
    box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
    box.exec();
}

bool QtDialogs::confirm(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Messaggio di conferma"), text,
                    QMessageBox::NoButton, parentWindow());
    // One role for all buttons keeps them in the order added, whatever the desktop's
    // usual button order.
    QPushButton *no = box.addButton(QStringLiteral("No"), QMessageBox::ActionRole);
    QPushButton *si = box.addButton(QStringLiteral("Si"), QMessageBox::ActionRole);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == si;
}

UserDialogs::CloseAnswer QtDialogs::closePrompt(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Messaggio di conferma"), text,
                    QMessageBox::NoButton, parentWindow());
    QPushButton *si = box.addButton(QStringLiteral("SI"), QMessageBox::ActionRole);
    QPushButton *no = box.addButton(QStringLiteral("NO"), QMessageBox::ActionRole);
    QPushButton *annulla = box.addButton(QStringLiteral("Annulla"), QMessageBox::ActionRole);
    box.setDefaultButton(si);
    box.setEscapeButton(annulla);
    box.exec();
    if (box.clickedButton() == si)
        return CloseAnswer::Si;
    if (box.clickedButton() == no)
        return CloseAnswer::No;
    return CloseAnswer::Annulla;
}

void QtDialogs::message(const QString &title, const QString &text)
{
    QMessageBox::information(parentWindow(), title, text);
}

void QtDialogs::error(const QString &title, const QString &text)
{
    QMessageBox::critical(parentWindow(), title, text);
}

QString QtDialogs::openFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(parentWindow(), caption, dir, filter);
}

QStringList QtDialogs::openFileNames(const QString &caption, const QString &dir,
                                     const QString &filter)
{
    return QFileDialog::getOpenFileNames(parentWindow(), caption, dir, filter);
}

QString QtDialogs::saveFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getSaveFileName(parentWindow(), caption, dir, filter);
}

bool QtDialogs::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
