/*
 * Asks for one archive name and then does a single file operation with it. The mode given to the
 * constructor fixes both the caption and the work: a new archive is a copy of the template, a
 * duplicate is a copy of the selected archive, and a rename acts on the selected archive itself.
 * BOkClick() checks the name in steps, and each refused name brings a message, puts the focus back
 * in the field and leaves the window open for another try.
 */
#include "archives/tfeditdb.h"

#include "store/archivefiles.h"
#include "store/tdm.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditDB::TFEditDB(Mode mode, const QString &folder, const QString &selected,
                   const QString &templatePath, QWidget *parent)
    : FixedDialog(parent), m_mode(mode), m_folder(folder), m_selected(selected),
      m_template(templatePath)
{
    setWindowTitle(QStringLiteral("Database"));
    // A tool window that closes through its buttons only.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    const QString selectedName = QFileInfo(selected).fileName();
    QString text;
    switch (mode) {
    case Mode::New:
        text = QStringLiteral("Nuovo Archivio :");
        break;
    case Mode::Duplicate:
        text = QStringLiteral("Duplica Archivio - ") + selectedName;
        break;
    case Mode::Rename:
        text = QStringLiteral("Rinomina Archivio - ") + selectedName;
        break;
    }
    m_caption = new QLabel(text, this);
    m_caption->setObjectName(QStringLiteral("Label1"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("EArchivio"));
    m_cancel = new QPushButton(QStringLiteral("&Annulla"), this);
    m_cancel->setObjectName(QStringLiteral("BAnnulla"));
    // An auto-default button becomes the dialog's default while it has the focus; turning that off
    // leaves the role with "&Ok".
    m_cancel->setAutoDefault(false);
    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("BOk"));
    m_ok->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    layout->addWidget(m_caption);
    layout->addWidget(m_name);
    layout->addLayout(buttons);
    resize(338, 99);
    setFixedSize(338, 99);

    connect(m_ok, &QPushButton::clicked, this, &TFEditDB::BOkClick);
    connect(m_cancel, &QPushButton::clicked, this, &TFEditDB::BAnnullaClick);
}

void TFEditDB::say(const QString &text)
{
    DM->dialogs().message(QStringLiteral("Taccuro"), text);
}

void TFEditDB::BAnnullaClick()
{
    reject();
}

void TFEditDB::BOkClick()
{
    // Blanks around a name would only make a file name that looks like another.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        say(QStringLiteral("Attenzione! Immettere il nome dell'archivio!"));
        m_name->setFocus();
        return;
    }
    // The name becomes one file of the manager's folder and nothing else.
    if (const QString problem = ArchiveFiles::nameProblem(name); !problem.isEmpty()) {
        say(problem);
        m_name->setFocus();
        return;
    }
    const QString target = QDir(m_folder).filePath(name + ArchiveFiles::extension());
    const QFileInfo targetInfo(target);
    // exists() follows a link and is false for one whose target is gone; the second test keeps the
    // name of such a link from counting as free.
    if (targetInfo.exists() || targetInfo.isSymLink()) {
        say(QStringLiteral("Archivio già esistente!"));
        m_name->setFocus();
        return;
    }
    ArchiveFiles::Outcome outcome = ArchiveFiles::Outcome::Failed;
    QString source;
    switch (m_mode) {
    case Mode::New:
    case Mode::Duplicate:
        // Both modes are a copy and differ only in the source, which is declared outside the
        // switch because the in-use message below needs it too.
        source = m_mode == Mode::New ? m_template : m_selected;
        outcome = ArchiveFiles::copy(source, target);
        if (outcome == ArchiveFiles::Outcome::Done)
            say(QStringLiteral("Creazione archivio completata!"));
        break;
    case Mode::Rename:
        source = m_selected;
        outcome = ArchiveFiles::rename(source, target);
        break;
    }
    if (outcome == ArchiveFiles::Outcome::Exists) {
        // Made by another program since the check above.
        say(QStringLiteral("Archivio già esistente!"));
        m_name->setFocus();
        return;
    }
    // The message is about the source, the file being copied or renamed. A different name would
    // not help here, so the window closes instead of asking again.
    if (outcome == ArchiveFiles::Outcome::InUse)
        DM->Notifica(ArchiveFiles::inUseMessage(source));
    accept();
}
