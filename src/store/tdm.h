#pragma once

#include "store/userdialogs.h"

#include <QObject>
#include <QStringList>

#include <memory>

class ArchiveConnection;
class ArchiveEvents;
class NameLists;
class RecordChanges;
class Settings;
class TableView;
class Transaction;

// The data module: the archive connection, its transactions and the eight table
// views every window works on, and the services all windows share. One instance,
// `DM`, lives from the start of the program to its end.
class TDM final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDM)
public:
    TDM(const QString &programFolder, std::shared_ptr<UserDialogs> dialogs,
        QObject *parent = nullptr);
    ~TDM() override;

    ArchiveConnection *Database;
    Transaction *TSDatabase;
    Transaction *TSGenerico;
    Transaction *TSTPNota;
    Transaction *TSTRubrica;
    Transaction *TSTCliente;
    Transaction *TSTBanche;
    Transaction *TSTDescrizioni;
    Transaction *TSTScadenze;
    Transaction *TSTPred;
    Transaction *TSTOperazioni;
    TableView *TPNota;
    TableView *TRubrica;
    TableView *TCliente;
    TableView *TBanche;
    TableView *TDescrizioni;
    TableView *TScadenze;
    TableView *TPred;
    TableView *TOperazioni;
    // The changes of the journal, contacts and due dates committed by any program, on
    // a server archive (nothing is posted on an embedded one); see SharedArchive.
    ArchiveEvents *Events;
    // This program's own committed writes of entries, contacts and due dates, told by
    // their writers (RecordWrite), for the windows that show them.
    RecordChanges *Changes;
    // The names the windows' lists offer (contacts, banks, categories, operations),
    // read once and kept until their tables change.
    NameLists *Names;

    UserDialogs &dialogs() const { return *m_dialogs; }
    Settings &settings() const { return *m_settings; }
    QString programFolder() const { return m_folder; }
    QString tempFolder() const;
    QString archivePath() const { return m_archivePath; }
    QStringList percorso() const { return m_percorso; }

    void Notifica(const QString &text);
    bool Conferma(const QString &text);
    UserDialogs::CloseAnswer askSaveBeforeClose();
    int ProssimoID(const QString &table);
    QString LeggiVersione();
    void ElencaFile(const QString &folder, QStringList &list);
    // The name lists the windows offer in their drop-downs. Each follows the
    // count-then-fetch rule: the row count first, then at most that many names.
    QStringList contactNames();   // TRUBRICA.DENOMINAZIONE, by name
    QStringList bankNames();      // TBANCHE.BANCA, in the archive's order
    QStringList categoryNames();  // TDESCRIZIONI.DESCRIZIONE, by name
    QStringList operationNames(); // TOPERAZIONI.OPERAZIONE, by name

    // The path "&Apri" opens for an archive picked as `picked` ("percorso.txt" line 1).
    QString resolveArchivePath(const QString &picked);
    // Connects the archive at a resolved path and starts the two transactions every
    // statement outside the views uses. Throws DbError.
    // An encrypted archive needs its password (the user's text): without it, or with
    // a wrong one, ArchiveKeyError says so and the file is left as it was.
    void connectArchive(const QString &path, const QString &archivePassword = {});
    // After the connection to the archive's server was lost: connects the same archive
    // again, with the key already given. The views keep their rows and whatever is
    // being typed into them, so the user's retry writes it. Throws DbError when the
    // server still cannot be reached.
    void reconnect();
    // On a server archive every engine call of the windows' thread is bounded in time
    // ("Firebird/CallTimeout"); an embedded archive answers or fails on its own.
    void boundServerCalls(bool shared);
    // The archive ApriArchivio could not connect for want of its password: the
    // password window connects it (connectArchive and upgradeSchema) with the text
    // typed. Empty when none waits.
    QString lockedArchive() const { return m_lockedArchive; }
    void setLockedArchive(const QString &path) { m_lockedArchive = path; }
    // Adds the tables and columns of later releases; each step that fails is skipped.
    void upgradeSchema();
    // Starts each view's transaction, in the session's order, and opens the small
    // views every window may lean on (banks, categories, operations, the predefined
    // category, the banner). The journal, the contacts and the due dates are read by
    // the windows that show them, each with its own selection, when they open.
    void openViews();
    // The first two lines of "percorso.txt" beside the program, trimmed, or an empty
    // list when there is no such file. Throws DbError when it cannot be read or has
    // fewer than two lines.
    QStringList readPercorso() const;

    // The general error display: the error's own text in a message box.
    void showError(const QString &text);

private:
    // Connects the archive (with the key the keyring holds) and readies what a server
    // archive needs: a time-out, shared reads, the events.
    void attach(const QString &path);
    // The count statement gives TOT, then exactly that many rows of the list
    // statement, first column, in order.
    QStringList fetchNames(const QString &countSql, const QString &listSql);
    // Gives an empty TIMPOSTAZIONI its row: ID 1 with the initial password's verifier.
    // An initial password the archive cannot hold is reported and adds nothing.
    void addPasswordRow();

    QString m_folder;
    std::shared_ptr<UserDialogs> m_dialogs;
    std::unique_ptr<Settings> m_settings;
    QString m_archivePath;
    bool m_damageLogged = false; // since the archive was connected
    QString m_lockedArchive;
    QStringList m_percorso;
};

// The one data module of the running program.
extern TDM *DM;
