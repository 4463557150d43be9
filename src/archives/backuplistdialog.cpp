#include "archives/backuplistdialog.h"

#include "backups/backupcopies.h"
#include "store/tdm.h"
#include "store/userdialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString sizeText(qint64 bytes)
{
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    if (bytes >= 1024 * 1024)
        return italian.toString(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
    return italian.toString(double(bytes) / 1024, 'f', 0) + QStringLiteral(" KB");
}

} // namespace

BackupListDialog::BackupListDialog(const QString &archive, const QString &folder, bool onServer,
                                   Restore restore, QWidget *parent)
    : FixedDialog(parent), m_archive(archive), m_folder(folder), m_onServer(onServer),
      m_restoreTo(std::move(restore)), m_heading(new QLabel(this)), m_list(new QTreeWidget(this)),
      m_restore(new QPushButton(QStringLiteral("&Ripristina"), this)),
      m_openFolder(new QPushButton(QStringLiteral("Apri cartella"), this))
{
    setWindowTitle(QStringLiteral("Copie di sicurezza"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_heading->setWordWrap(true);
    m_list->setObjectName(QStringLiteral("ListaCopie"));
    m_list->setHeaderLabels(
        {QStringLiteral("Data"), QStringLiteral("Dimensione"), QStringLiteral("Stato")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(true);
    m_restore->setObjectName(QStringLiteral("BRipristina"));
    m_openFolder->setObjectName(QStringLiteral("BApriCartella"));
    for (QPushButton *b : {m_restore, m_openFolder})
        b->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_restore);
    buttons->addWidget(m_openFolder);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    setFixedSize(520, 320);

    connect(m_restore, &QPushButton::clicked, this, &BackupListDialog::BRipristinaClick);
    connect(m_openFolder, &QPushButton::clicked, this, &BackupListDialog::BApriCartellaClick);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &BackupListDialog::BRipristinaClick);
    refresh();
}

QString BackupListDialog::copyAt(int row) const
{
    const QTreeWidgetItem *item = m_list->topLevelItem(row);
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void BackupListDialog::refresh()
{
    m_list->clear();
    const QString name = BackupCopies::archiveName(m_archive);
    if (m_onServer) {
        m_heading->setText(
            QStringLiteral("L'archivio \"%1\" è su un server Firebird: Taccuro non ne fa "
                           "copie di sicurezza. Le copie si fanno sul server, con gbak.")
                .arg(name));
        m_restore->setEnabled(false);
        m_openFolder->setEnabled(false);
        return;
    }
    const QList<BackupCopy> copies = BackupCopies::of(m_folder, m_archive);
    m_heading->setText(
        copies.isEmpty()
            ? QStringLiteral("Nessuna copia di sicurezza di \"%1\" in %2.")
                  .arg(name, QDir::toNativeSeparators(m_folder))
            : QStringLiteral("Copie di sicurezza di \"%1\" in %2, la più recente per prima.")
                  .arg(name, QDir::toNativeSeparators(m_folder)));
    // Newest first: the copy one wants back is nearly always the last one.
    for (auto it = copies.crbegin(); it != copies.crend(); ++it) {
        auto *item = new QTreeWidgetItem({it->when.toString(QStringLiteral("dd/MM/yyyy hh.mm")),
                                          sizeText(it->size), BackupCopies::stateText(it->state)});
        item->setData(0, Qt::UserRole, it->path);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        if (!it->reason.isEmpty())
            item->setToolTip(2, it->reason);
        m_list->addTopLevelItem(item);
    }
    m_list->resizeColumnToContents(0);
    m_list->setColumnWidth(1, 110);
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_restore->setEnabled(!copies.isEmpty());
}

void BackupListDialog::BRipristinaClick()
{
    const QTreeWidgetItem *item = m_list->currentItem();
    if (!item) {
        DM->Notifica(QStringLiteral("Selezionare una copia!"));
        return;
    }
    const QString copy = item->data(0, Qt::UserRole).toString();
    QString question = QStringLiteral("Ripristinare la copia del %1 come nuovo archivio \"%2\"?")
                           .arg(item->text(0), BackupCopies::archiveName(copy));
    if (item->text(2) != BackupCopies::stateText(BackupCopy::State::Checked))
        question += QStringLiteral("\n\nAttenzione: questa copia non è stata verificata.");
    if (!DM->Conferma(question))
        return;
    if (m_restoreTo)
        m_restoreTo(copy);
}

void BackupListDialog::BApriCartellaClick()
{
    DM->dialogs().openUrl(QUrl::fromLocalFile(m_folder));
}
