/*
 * Shows the program's messages and questions as modal Qt boxes, and its file pickers, over the
 * window that is active. Where the answer matters, the box is built by hand and the clicked button
 * is compared with the pointers that addButton gave. The single-file pickers get their starting
 * place from startIn and hand what was picked to remember, so the next one opens in the same
 * folder. The settings are fetched anew at each use, because they may not exist yet when this
 * object is made.
 */
#include "app/qtdialogs.h"

#include "store/settings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// Null when none of the program's windows is active; the box is then a top-level window without a
// parent.
QWidget *parentWindow()
{
    return QApplication::activeWindow();
}

const QString kLastFolder = QStringLiteral("Files/LastFolder");

} // namespace

QtDialogs::QtDialogs(std::function<Settings *()> settings) : m_settings(std::move(settings)) {}

// Tries the remembered folder, then the documents, then the home folder, and takes the first that
// exists. With "/home/u/Carte" remembered, "elenco.pdf" becomes "/home/u/Carte/elenco.pdf" and an
// empty `dir` gives the folder alone.
QString QtDialogs::startIn(const QString &dir) const
{
    if (QFileInfo(dir).isAbsolute())
        return dir; // the caller's own folder or file
    QString folder;
    if (Settings *s = m_settings ? m_settings() : nullptr)
        folder = s->value(kLastFolder).toString();
    // Never the program's working folder, where a relative name would land.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents location may be empty or name a folder nobody has created, so it passes the
    // same test as the remembered one.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return dir.isEmpty() ? folder : QDir(folder).filePath(dir);
}

void QtDialogs::remember(const QString &picked)
{
    Settings *s = m_settings ? m_settings() : nullptr;
    // A cancelled picker returns an empty string, which must not replace the folder kept. Only the
    // folder is stored: "/a/b/c.pdf" leaves "/a/b".
    if (s && !picked.isEmpty())
        s->setValue(kLastFolder, QFileInfo(picked).absolutePath());
}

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
    // Only a click on Si counts as consent: Esc and the title bar's close button stand for No, the
    // escape button.
    return box.clickedButton() == si;
}

UserDialogs::CloseAnswer QtDialogs::closePrompt(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Messaggio di conferma"), text,
                    QMessageBox::NoButton, parentWindow());
    QPushButton *si = box.addButton(QStringLiteral("SI"), QMessageBox::ActionRole);
    QPushButton *no = box.addButton(QStringLiteral("NO"), QMessageBox::ActionRole);
    QPushButton *annulla = box.addButton(QStringLiteral("Annulla"), QMessageBox::ActionRole);
    // Enter answers SI, while Esc or closing the box answers Annulla.
    box.setDefaultButton(si);
    box.setEscapeButton(annulla);
    box.exec();
    if (box.clickedButton() == si)
        return CloseAnswer::Si;
    if (box.clickedButton() == no)
        return CloseAnswer::No;
    // Whatever is not a click on SI or NO ends here, so a box closed without a choice never passes
    // for a decision.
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
    QString picked = QFileDialog::getOpenFileName(parentWindow(), caption, startIn(dir), filter);
    remember(picked);
    return picked;
}

QStringList QtDialogs::openFileNames(const QString &caption, const QString &dir,
                                     const QString &filter)
{
    return QFileDialog::getOpenFileNames(parentWindow(), caption, dir, filter);
}

QString QtDialogs::saveFileName(const QString &caption, const QString &dir, const QString &filter)
{
    QString picked = QFileDialog::getSaveFileName(parentWindow(), caption, startIn(dir), filter);
    remember(picked);
    return picked;
}

UserDialogs::FileSavedAnswer QtDialogs::fileSaved(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, parentWindow());
    QPushButton *open = box.addButton(QStringLiteral("Apri"), QMessageBox::ActionRole);
    QPushButton *folder = box.addButton(QStringLiteral("Apri cartella"), QMessageBox::ActionRole);
    QPushButton *ok = box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
    // Ok is both the default and the escape button: Enter and Esc alike leave the saved file
    // unopened.
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    if (box.clickedButton() == open)
        return FileSavedAnswer::Open;
    if (box.clickedButton() == folder)
        return FileSavedAnswer::OpenFolder;
    return FileSavedAnswer::Ok;
}

bool QtDialogs::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
