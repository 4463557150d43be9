/*
 * Lets the user pick an archive by name and turns the choice into a file path for the session to
 * open. The Apri button builds the path from the archives folder and the selected entry, while the
 * Gestore button opens the archive manager screen instead. The constructor sets up the widgets and
 * connects both buttons.
 */
#include "app/tfseldatabase.h"

#include "app/session.h"
#include "forms/navigator.h"
#include "store/programfolder.h"
#include "store/tdm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFSelDatabase::TFSelDatabase(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session)
{
    setWindowTitle(QStringLiteral("Seleziona Archivio Database"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setStyleSheet(QStringLiteral("TFSelDatabase { background: white; }"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *label = new QLabel(QStringLiteral("Seleziona Archivio :"), this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    m_archives = new QComboBox(this);
    // Not editable, so the text used in the file name is one of the listed entries.
    m_archives->setEditable(false);
    m_archives->addItem(QStringLiteral("Archivio 1"));
    m_archives->setCurrentIndex(0);
    m_manager = new QPushButton(QStringLiteral("&Gestore Archivi"), this);
    m_open = new QPushButton(QStringLiteral("&Apri"), this);
    m_open->setDefault(true);
    m_open->setAutoDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_manager);
    buttons->addStretch();
    buttons->addWidget(m_open);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_archives);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setFixedSize(340, 130);

    connect(m_open, &QPushButton::clicked, this, &TFSelDatabase::BApriClick);
    connect(m_manager, &QPushButton::clicked, this, &TFSelDatabase::BGestoreClick);
}

void TFSelDatabase::BApriClick()
{
    // An index of -1 means no selection, which would otherwise yield a path with an empty name.
    if (m_archives->currentIndex() < 0) {
        DM->Notifica(QStringLiteral("Selezionare un archivio!"));
        return;
    }
    // "Archivio 1" becomes the archives folder followed by "Archivio 1.TCRDB". No separator is
    // inserted here, so the folder text has to end with one.
    const QString path = ProgramFolder::archivesFolder(DM->programFolder()) +
                         m_archives->currentText() + QStringLiteral(".TCRDB");
    m_session.ApriArchivio(path, this);
}

void TFSelDatabase::BGestoreClick()
{
    // The manager takes over from here: it opens the archive it chose, or ends.
    openScreen(Screen::ArchiveManager, this);
}
