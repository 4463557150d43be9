#include "archives/tfdatabase.h"

#include "archives/backuplistdialog.h"
#include "store/archiveconnection.h"
#include "store/archiveencryption.h"
#include "store/archivefiles.h"
#include "store/dberror.h"
#include "store/programfolder.h"
#include "store/settings.h"
#include "store/tdm.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Strips slashes of both kinds from the end, so "Archivi//" becomes "Archivi". The size test
// spares a lone "/": chopping it would turn the root folder into an empty text, which this window
// takes for no folder at all.
QString withoutTrailingSeparators(QString folder)
{
    while (folder.size() > 1 &&
           (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}

// The folder of the archives, as the settings name it; empty, after telling the user,
// when it cannot be read.
QString archivesFolder()
{
    try {
        // An empty list means the program's own archives folder. A list that is not empty must
        // hold at least two entries, because the folder is taken from the second one, at index 1.
        const QStringList percorso = DM->readPercorso();
        return percorso.isEmpty()
                   ? withoutTrailingSeparators(ProgramFolder::archivesFolder(DM->programFolder()))
                   : withoutTrailingSeparators(percorso.at(1));
    } catch (const DbError &e) {
        // The list stays empty: guessing another folder would manage the wrong files.
        DM->Notifica(e.message());
    }
    return {};
}

} // namespace

TFDatabase::TFDatabase(QWidget *parent)
    : FixedDialog(parent), m_clock([] { return QDateTime::currentDateTime(); }),
      m_watcher(new QFileSystemWatcher(this))
{
    setWindowTitle(QStringLiteral("Gestione Archivi"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    // The folder is fixed for the manager's life.
    m_folder = archivesFolder();

    auto button = [this](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_open = button(QStringLiteral("&Apri"), "BApri");
    m_open->setMinimumHeight(48);
    QFont large = m_open->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.3);
    m_open->setFont(large);
    m_new = button(QStringLiteral("&Nuovo"), "BNuovo");
    m_duplicate = button(QStringLiteral("&Duplica"), "BDuplica");
    m_delete = button(QStringLiteral("&Elimina"), "BElimina");
    m_rename = button(QStringLiteral("&Rinomina"), "BRinomina");
    m_export = button(QStringLiteral("&Esporta"), "LbButton1");
    m_restore = button(QStringLiteral("&Importa"), "LbButton2");
    m_backups = button(QStringLiteral("Copie di &sicurezza"), "BCopie");

    auto *archivi = new QGroupBox(QStringLiteral("Archivi"), this);
    auto *archiviLayout = new QGridLayout(archivi);
    archiviLayout->addWidget(m_open, 0, 0, 1, 2);
    archiviLayout->addWidget(m_new, 1, 0);
    archiviLayout->addWidget(m_duplicate, 1, 1);
    archiviLayout->addWidget(m_delete, 2, 0);
    archiviLayout->addWidget(m_rename, 2, 1);
    auto *backup = new QGroupBox(QStringLiteral("Backup"), this);
    auto *backupLayout = new QGridLayout(backup);
    backupLayout->addWidget(m_export, 0, 0);
    backupLayout->addWidget(m_restore, 0, 1);
    backupLayout->addWidget(m_backups, 1, 0, 1, 2);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ShellList"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::NoContextMenu);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSortingEnabled(false); // the order is the one archivesIn() gives

    auto *label3 = new QLabel(QStringLiteral("Questo software lo puoi trovare su"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    m_link = new QLabel(DM->settings().makerWebSite(), this);
    m_link->setObjectName(QStringLiteral("Label4"));
    m_link->setCursor(Qt::PointingHandCursor);
    QPalette linkPalette = m_link->palette();
    linkPalette.setColor(QPalette::WindowText, QColor(0, 0, 200));
    m_link->setPalette(linkPalette);
    m_link->installEventFilter(this);

    auto *left = new QVBoxLayout;
    left->addWidget(archivi);
    left->addWidget(backup);
    left->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(m_list, 1);
    auto *footer = new QHBoxLayout;
    footer->addWidget(label3);
    footer->addWidget(m_link);
    footer->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(footer);
    resize(494, 323);
    setFixedSize(494, 323);

    connect(m_open, &QPushButton::clicked, this, &TFDatabase::BApriClick);
    connect(m_new, &QPushButton::clicked, this, &TFDatabase::BNuovoClick);
    connect(m_duplicate, &QPushButton::clicked, this, &TFDatabase::BDuplicaClick);
    connect(m_delete, &QPushButton::clicked, this, &TFDatabase::BEliminaClick);
    connect(m_rename, &QPushButton::clicked, this, &TFDatabase::BRinominaClick);
    connect(m_export, &QPushButton::clicked, this, &TFDatabase::LbButton1Click);
    connect(m_restore, &QPushButton::clicked, this, &TFDatabase::LbButton2Click);
    connect(m_backups, &QPushButton::clicked, this, &TFDatabase::BCopieClick);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &TFDatabase::BApriClick);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &TFDatabase::refresh);
    refresh();
}

// One empty result covers both no selection and no known folder, so callers need a single test.
// The path is a copy: it stays the same when refresh() rebuilds the list afterwards.
QString TFDatabase::selectedArchive() const
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty() || m_folder.isEmpty())
        return QString();
    return QDir(m_folder).filePath(selected.first()->text());
}

bool TFDatabase::selectArchive(const QString &fileName)
{
    const QList<QListWidgetItem *> found = m_list->findItems(fileName, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    m_list->setCurrentItem(found.first());
    found.first()->setSelected(true);
    return true;
}

QStringList TFDatabase::listedArchives() const
{
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i)
        names << m_list->item(i)->text();
    return names;
}

bool TFDatabase::listsAsEncrypted(const QString &fileName) const
{
    const QList<QListWidgetItem *> found = m_list->findItems(fileName, Qt::MatchExactly);
    return !found.isEmpty() && found.first()->data(Qt::UserRole).toBool();
}

// Brings the list in line with the folder, and may be called at any time and any number of times.
// The rows are rebuilt only when the names or their order differ; otherwise they stay in place,
// and the selection with them.
void TFDatabase::refresh()
{
    if (m_folder.isEmpty())
        return;
    // A folder that was missing, or removed and made again, is watched once it is there.
    if (!m_watcher->directories().contains(m_folder) && QFileInfo(m_folder).isDir())
        m_watcher->addPath(m_folder);
    const QStringList names = ArchiveFiles::archivesIn(m_folder);
    if (names != listedArchives()) {
        const QList<QListWidgetItem *> selected = m_list->selectedItems();
        // The text is copied before clear() deletes the items. The selection comes back by name,
        // so an archive that was deleted or renamed is not found again and selectArchive() changes
        // nothing.
        const QString keep = selected.isEmpty() ? QString() : selected.first()->text();
        m_list->clear();
        m_list->addItems(names);
        if (!keep.isEmpty())
            selectArchive(keep);
    }
    // Runs even when the names are unchanged, since a file can be encrypted or replaced under the
    // same name.
    markEncrypted();
}

void TFDatabase::markEncrypted()
{
    // A padlock beside each archive encrypted with its password, read from the file's
    // header page; the others keep the room of one, so the names stay in line.
    const QIcon padlock(QStringLiteral(":/pictures/lucchetto.svg"));
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    const QIcon none(blank);
    // Icon, tooltip and flag are set for either answer, so a row whose file is no longer encrypted
    // loses its padlock. The flag under Qt::UserRole is what listsAsEncrypted() reads later,
    // without opening the file.
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        const bool encrypted =
            ArchiveEncryption::fileState(QDir(m_folder).filePath(item->text())).encrypted;
        item->setIcon(encrypted ? padlock : none);
        item->setToolTip(encrypted ? QStringLiteral("Archivio cifrato con la sua password")
                                   : QString());
        item->setData(Qt::UserRole, encrypted);
    }
}

QString TFDatabase::backupFolder() const
{
    return QDir(DM->programFolder()).filePath(QStringLiteral("Backup"));
}

bool TFDatabase::refusedOnServer(const QString &archive, const QString &what) const
{
    if (ArchiveConnection::namesServer(m_folder)) {
        DM->Notifica(QStringLiteral("La cartella del gestore archivi (\"%1\", seconda riga di "
                                    "\"percorso.txt\") è su un server Firebird: il gestore "
                                    "lavora sui file di questo computer e non può %2 gli "
                                    "archivi del server. Usare gli strumenti del server (gbak "
                                    "per le copie) o indicare una cartella di questo computer.")
                         .arg(m_folder, what));
        return true;
    }
    // The open archive of a server is a file other users may be writing right now: a
    // copy taken under them is not an archive, a rename or delete pulls it from them.
    if (!isOpenOnServer(archive))
        return false;
    DM->Notifica(QStringLiteral("L'archivio \"%1\" è aperto su un server Firebird, dove altri "
                                "utenti possono usarlo in questo momento: il gestore archivi "
                                "non può %2. Per una copia sicura usare gli strumenti del "
                                "server (gbak).")
                     .arg(QFileInfo(archive).completeBaseName(), what));
    return true;
}

void TFDatabase::BApriClick()
{
    const QString archive = selectedArchive();
    if (archive.isEmpty()) {
        DM->Notifica(QStringLiteral("Selezionare un archivio!"));
        return;
    }
    // Set before accept(), so that the caller finds the path in chosenArchive() once exec() has
    // returned.
    m_chosen = archive;
    accept();
}

// Shared by the three buttons that need a name. Duplicate and Rename stop at the first test when
// there is no selection or no folder, since selectedArchive() is empty in both cases; only New can
// reach the test of m_folder.
void TFDatabase::editName(TFEditDB::Mode mode)
{
    const QString archive = selectedArchive();
    if (mode != TFEditDB::Mode::New && archive.isEmpty()) {
        DM->Notifica(QStringLiteral("Selezionare un archivio!"));
        return;
    }
    if (m_folder.isEmpty()) {
        // "percorso.txt" could not be read: say so again rather than guess a folder.
        try {
            DM->readPercorso();
        } catch (const DbError &e) {
            DM->Notifica(e.message());
        }
        return;
    }
    // `archive` was taken before exec(), so a refresh by the watcher while the dialog is open
    // cannot change which file is copied or renamed.
    TFEditDB dialog(mode, m_folder, archive, ProgramFolder::templatePath(DM->programFolder()),
                    this);
    dialog.exec();
    refresh(); // at once, without waiting for the folder's notice
}

void TFDatabase::BNuovoClick()
{
    if (!refusedOnServer({}, QStringLiteral("creare")))
        editName(TFEditDB::Mode::New);
}
void TFDatabase::BDuplicaClick()
{
    // With no selection the path is empty, which gets past the test for the open archive, and
    // editName() then asks for a selection.
    if (!refusedOnServer(selectedArchive(), QStringLiteral("copiarlo")))
        editName(TFEditDB::Mode::Duplicate);
}
void TFDatabase::BRinominaClick()
{
    if (!refusedOnServer(selectedArchive(), QStringLiteral("rinominarlo")))
        editName(TFEditDB::Mode::Rename);
}

void TFDatabase::BEliminaClick()
{
    const QString archive = selectedArchive();
    if (archive.isEmpty()) {
        DM->Notifica(QStringLiteral("Selezionare un archivio!"));
        return;
    }
    if (refusedOnServer(archive, QStringLiteral("eliminarlo")))
        return;
    const QString name = QFileInfo(archive).fileName();
    // The question shows the file name only, while the deletion uses the full path taken above,
    // even if the list has changed in the meantime.
    if (!DM->Conferma(QStringLiteral("Eliminare \"%1\" ?").arg(name)))
        return;
    if (ArchiveFiles::remove(archive) == ArchiveFiles::Outcome::InUse)
        DM->Notifica(ArchiveFiles::inUseMessage(archive));
    refresh();
}

void TFDatabase::LbButton1Click()
{
    const QString archive = selectedArchive();
    if (archive.isEmpty()) {
        DM->Notifica(QStringLiteral("Selezionare un archivio!"));
        return;
    }
    if (refusedOnServer(archive, QStringLiteral("esportarlo")))
        return;
    const QString proposal = ArchiveFiles::exportName(m_clock(), QFileInfo(archive).fileName());
    QDir().mkpath(backupFolder());
    const QString chosen = DM->dialogs().saveFileName(
        QStringLiteral("Selezionare la cartella dove salvare il backup"),
        QDir(backupFolder()).filePath(proposal), QStringLiteral("BackupTaccuro (*.TCRDB)"));
    if (chosen.isEmpty())
        return;
    // The extension once: a dialog that already added it must not make ".TCRDB.TCRDB".
    const QString target = chosen.endsWith(ArchiveFiles::extension(), Qt::CaseInsensitive)
                               ? chosen
                               : chosen + ArchiveFiles::extension();
    switch (ArchiveFiles::copy(archive, target)) {
    case ArchiveFiles::Outcome::Done:
        DM->dialogs().message(QStringLiteral("Taccuro"),
                              QStringLiteral("Esportazione eseguita correttamente!"));
        break;
    case ArchiveFiles::Outcome::InUse:
        DM->Notifica(ArchiveFiles::inUseMessage(archive));
        break;
    case ArchiveFiles::Outcome::Exists:
    case ArchiveFiles::Outcome::Failed:
        DM->Notifica(QStringLiteral("Non è stato possibile esportare l'archivio!"));
        break;
    }
    refresh();
}

void TFDatabase::LbButton2Click()
{
    const QString picked = DM->dialogs().openFileName(
        QStringLiteral("Selezionare la cartella dove caricare il backup"), backupFolder(),
        QStringLiteral("BackupTaccuro (*.TCRDB)"));
    if (!picked.isEmpty())
        restoreBackup(picked);
}

void TFDatabase::restoreBackup(const QString &picked)
{
    // Always the program's own archives folder, whatever "percorso.txt" says.
    const QString target =
        ProgramFolder::archivesFolder(DM->programFolder()) + QFileInfo(picked).fileName();
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() || targetInfo.isSymLink()) {
        DM->dialogs().message(QStringLiteral("Taccuro"), QStringLiteral("Archivio già esistente!"));
        return;
    }
    // The restored archive keeps its name, which must be one the program can open.
    QString restoredName = QFileInfo(picked).fileName();
    if (restoredName.endsWith(ArchiveFiles::extension(), Qt::CaseInsensitive))
        restoredName.chop(ArchiveFiles::extension().size());
    if (const QString problem = ArchiveFiles::nameProblem(restoredName); !problem.isEmpty()) {
        DM->Notifica(problem);
        return;
    }
    if (!ArchiveFiles::isFirebirdArchive(picked)) {
        DM->Notifica(QStringLiteral("Il file \"%1\" non è un archivio di Taccuro: non è stato "
                                    "ripristinato.")
                         .arg(QFileInfo(picked).fileName()));
        return;
    }
    switch (ArchiveFiles::copy(picked, target)) {
    case ArchiveFiles::Outcome::Done:
        DM->dialogs().message(QStringLiteral("Taccuro"),
                              QStringLiteral("Ripristino eseguito correttamente!"));
        break;
    case ArchiveFiles::Outcome::InUse:
        DM->Notifica(ArchiveFiles::inUseMessage(picked));
        break;
    case ArchiveFiles::Outcome::Exists:
        DM->dialogs().message(QStringLiteral("Taccuro"), QStringLiteral("Archivio già esistente!"));
        break;
    case ArchiveFiles::Outcome::Failed:
        DM->Notifica(QStringLiteral("Non è stato possibile ripristinare l'archivio!"));
        break;
    }
    refresh();
}

bool TFDatabase::isOpenOnServer(const QString &archive) const
{
    return DM->Database->isConnected() && DM->Database->isOnServer() && !archive.isEmpty() &&
           QFileInfo(archive).fileName() ==
               QFileInfo(DM->Database->path().section(QLatin1Char(':'), -1)).fileName();
}

void TFDatabase::BCopieClick()
{
    const QString archive = selectedArchive();
    if (archive.isEmpty()) {
        DM->Notifica(QStringLiteral("Selezionare un archivio!"));
        return;
    }
    // A server's archive is backed up on the server: the list says so instead.
    const bool onServer = ArchiveConnection::namesServer(m_folder) || isOpenOnServer(archive);
    BackupListDialog list(
        archive, DM->settings().backupFolder(DM->programFolder()), onServer,
        [this](const QString &copy) { restoreBackup(copy); }, this);
    list.exec();
}

// Handles the link label only. Enter and Leave change the underline and still go on to the base
// class; a mouse release opens the address and ends here, by returning true.
bool TFDatabase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_link) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave: {
            QFont f = m_link->font();
            f.setUnderline(event->type() == QEvent::Enter);
            m_link->setFont(f);
            break;
        }
        case QEvent::MouseButtonRelease:
            DM->dialogs().openUrl(QUrl::fromUserInput(m_link->text()));
            return true;
        default:
            break;
        }
    }
    return FixedDialog::eventFilter(watched, event);
}
