#pragma once

#include "forms/fixeddialog.h"

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

// "Copie di sicurezza": the backups the program made of one archive at its closes,
// with their date, size and what their check found; "&Ripristina" hands the chosen
// copy to the archive manager's restore, "Apri cartella" shows the folder.
class BackupListDialog final : public FixedDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackupListDialog)
public:
    using Restore = std::function<void(const QString &copy)>;
    // `onServer`: the archive is kept on a Firebird server, which makes its own copies.
    BackupListDialog(const QString &archive, const QString &folder, bool onServer, Restore restore,
                     QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }
    QLabel *heading() const { return m_heading; }
    QPushButton *BRipristina() const { return m_restore; }
    QPushButton *BApriCartella() const { return m_openFolder; }
    // The path of the copy of that row.
    QString copyAt(int row) const;

public slots:
    void BRipristinaClick();
    void BApriCartellaClick();
    void refresh();

private:
    QString m_archive;
    QString m_folder;
    bool m_onServer;
    Restore m_restoreTo;
    QLabel *m_heading;
    QTreeWidget *m_list;
    QPushButton *m_restore;
    QPushButton *m_openFolder;
};
