#pragma once

#include "store/userdialogs.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QStringList>

#include <functional>
#include <memory>

class ArchiveConnection;
class Settings;
class TableView;
class Transaction;
class QWidget;
class TFSelDatabase;

// The data module: the archive connection, its transactions and the eight table
// views every window works on, and the services all windows share. One instance,
// `DM`, lives from the start of the program to its end.
class TDM final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDM)
public:
    // What the application shell plugs in; each may be left empty.
    struct Hooks
    {
        // Asks the password of the connected archive; true when accepted.
        std::function<bool(TDM &)> askPassword;
        std::function<QWidget *()> createMainWindow;
        std::function<QWidget *(const QString &version)> createSplash;
        std::function<void(TDM &)> updateFetch; // while the splash is up; best effort
        std::function<void(TDM &)> updateOffer;
        // "&Gestore Archivi" of the selection dialog.
        std::function<void(TDM &)> showArchiveManager;
    };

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

    Hooks &hooks() { return m_hooks; }
    UserDialogs &dialogs() const { return *m_dialogs; }
    Settings &settings() const { return *m_settings; }
    QString programFolder() const { return m_folder; }
    QString tempFolder() const;
    QString archivePath() const { return m_archivePath; }
    QStringList percorso() const { return m_percorso; }
    QWidget *mainWindow() const { return m_mainWindow; }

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
    // Starts a new due date in TScadenze: a distinct non-zero ID by the next-ID rule
    // and COMPLETATO 0, set here rather than by the archive, so archives made by any
    // release (with or without triggers) behave alike.
    void startNewDueDate();

    // Program start: makes the Temp folder, creates the hidden main window and shows
    // the archive selection modally. Returns false when the program must end.
    bool start();
    // The program's main loop, after start() returned true; returns the exit code.
    int exec();
    // Resolves the path, connects, upgrades, asks the password and starts the
    // session. The asking dialog (may be null) is hidden once the path is resolved.
    void ApriArchivio(const QString &path, QWidget *asking = nullptr);
    void AvviaSessione(bool fromPassword = false);
    void upgradeSchema();
    // The path "&Apri" opens for an archive picked as `picked` ("percorso.txt" line 1).
    QString resolveArchivePath(const QString &picked);
    // The first two lines of "percorso.txt" beside the program, trimmed, or an empty
    // list when there is no such file. Throws DbError when it cannot be read or has
    // fewer than two lines.
    QStringList readPercorso() const;

    bool sessionStarted() const { return m_sessionStarted; }
    bool ended() const { return m_ended; }
    int exitCode() const { return m_exitCode; }
    // Ends the program: closes every window so the event loops return.
    void endProgram(int code);
    // Extra time the splash stays up when the session starts from the password window.
    void setSplashHoldMs(int ms) { m_splashHoldMs = ms; }

    // The general error display: the error's own text in a message box.
    void showError(const QString &text);

signals:
    void sessionStartedSignal();

private:
    // The count statement gives TOT, then exactly that many rows of the list
    // statement, first column, in order.
    QStringList fetchNames(const QString &countSql, const QString &listSql);
    void databaseFailure();

    QString m_folder;
    std::shared_ptr<UserDialogs> m_dialogs;
    std::unique_ptr<Settings> m_settings;
    Hooks m_hooks;
    QString m_archivePath;
    QStringList m_percorso;
    QPointer<QWidget> m_mainWindow;
    QPointer<TFSelDatabase> m_selection;
    bool m_sessionStarted = false;
    bool m_ended = false;
    bool m_inMainLoop = false;
    int m_exitCode = 0;
    int m_splashHoldMs = 2500;
};

// The one data module of the running program.
extern TDM *DM;
