#pragma once

#include "archives/tfeditdb.h"
#include "forms/fixeddialog.h"

#include <QDateTime>

#include <functional>

class QFileSystemWatcher;
class QLabel;
class QListWidget;
class QPushButton;

// "Gestione Archivi": the archive files of the manager's folder, with opening,
// creating, copying, renaming, deleting, backing up and restoring them. It works on
// whole files only. After exec(), chosenArchive() names the archive "&Apri" picked,
// or is empty when the window was closed without one.
class TFDatabase final : public FixedDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFDatabase)
public:
    explicit TFDatabase(QWidget *parent = nullptr);

    // The full path of the archive to open, once "&Apri" chose one.
    QString chosenArchive() const { return m_chosen; }
    // Line 2 of "percorso.txt", otherwise "Database/Archivi" of the program folder;
    // empty when "percorso.txt" could not be read.
    QString folder() const { return m_folder; }
    // The full path of the archive selected in the list, or empty.
    QString selectedArchive() const;
    // Selects the archive of that file name; false when the list does not hold it.
    bool selectArchive(const QString &fileName);
    // The file names the list shows, in its order.
    QStringList listedArchives() const;
    // Whether the list marks the archive of that file name as encrypted (a padlock).
    bool listsAsEncrypted(const QString &fileName) const;
    // The clock the export name is taken from (the system's unless told otherwise).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    QListWidget *ShellList() const { return m_list; }
    QPushButton *BApri() const { return m_open; }
    QPushButton *BNuovo() const { return m_new; }
    QPushButton *BDuplica() const { return m_duplicate; }
    QPushButton *BElimina() const { return m_delete; }
    QPushButton *BRinomina() const { return m_rename; }
    QPushButton *LbButton1() const { return m_export; }
    QPushButton *LbButton2() const { return m_restore; }
    QPushButton *BCopie() const { return m_backups; } // "Copie di &sicurezza"
    QLabel *Label4() const { return m_link; }

public slots:
    void BApriClick();
    void BNuovoClick();
    void BDuplicaClick();
    void BEliminaClick();
    void BRinominaClick();
    void LbButton1Click(); // "&Esporta"
    void LbButton2Click(); // "&Importa"
    void BCopieClick();    // "Copie di &sicurezza"
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void editName(TFEditDB::Mode mode);
    void markEncrypted();
    QString backupFolder() const;
    // Says what the manager cannot do (`what`: "eliminarlo", "creare"…) when its folder
    // is a server's, or `archive` is the archive open on a server; true then.
    bool refusedOnServer(const QString &archive, const QString &what) const;
    // Whether `archive` is the archive open on a Firebird server.
    bool isOpenOnServer(const QString &archive) const;
    // The restore of "&Importa" and of the backups' list: the backup becomes an archive
    // of its own name in the program's archives folder, never over one that exists.
    void restoreBackup(const QString &picked);

    QString m_folder;
    QString m_chosen;
    std::function<QDateTime()> m_clock;
    QFileSystemWatcher *m_watcher;
    QListWidget *m_list;
    QPushButton *m_open;
    QPushButton *m_new;
    QPushButton *m_duplicate;
    QPushButton *m_delete;
    QPushButton *m_rename;
    QPushButton *m_export;
    QPushButton *m_restore;
    QPushButton *m_backups;
    QLabel *m_link;
};
