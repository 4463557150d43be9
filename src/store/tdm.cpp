#include "store/tdm.h"

#include "crypto/passwordverifier.h"
#include "store/archiveconnection.h"
#include "store/archiveevents.h"
#include "store/archivekeyring.h"
#include "store/attachmenttables.h"
#include "store/closingschema.h"
#include "store/dberror.h"
#include "store/errorlog.h"
#include "store/firebird.h"
#include "store/historyseal.h"
#include "store/idindexes.h"
#include "store/invoicetables.h"
#include "store/journalcolumns.h"
#include "store/namelists.h"
#include "store/nextid.h"
#include "store/passwordchangeintent.h"
#include "store/paymenttables.h"
#include "store/programfolder.h"
#include "store/query.h"
#include "store/recordchanges.h"
#include "store/schemastep.h"
#include "store/servercalls.h"
#include "store/settings.h"
#include "store/sharedarchive.h"
#include "store/statementtables.h"
#include "store/tableview.h"
#include "store/transaction.h"
#include "store/win1252.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

TDM *DM = nullptr;

namespace {
// The data module whose archive the engine's damage reports are logged for.
TDM *g_damageLogger = nullptr;
} // namespace

namespace {

const QStringList kReadCommitted = {QStringLiteral("write"), QStringLiteral("isc_tpb_nowait"),
                                    QStringLiteral("read_committed"),
                                    QStringLiteral("rec_version")};

} // namespace

TDM::TDM(const QString &programFolder, std::shared_ptr<UserDialogs> dialogs, QObject *parent)
    : QObject(parent), m_folder(programFolder), m_dialogs(std::move(dialogs)),
      m_settings(std::make_unique<Settings>(programFolder))
{
    Database = new ArchiveConnection(this);
    // A damaged archive is told once per opening in the log, with the archive's name.
    g_damageLogger = this;
    Fb::setDamageHook([this](const QString &engineText) {
        if (m_damageLogged)
            return;
        m_damageLogged = true;
        ErrorLog(m_folder).append(m_archivePath,
                                  QStringLiteral("L'archivio è danneggiato: ripristinare una "
                                                 "copia di sicurezza."),
                                  engineText);
    });
    auto tr = [this](const QStringList &params, const char *name) {
        return new Transaction(*Database, params, QString::fromLatin1(name), this);
    };
    TSDatabase = tr({}, "TSDatabase");
    TSGenerico = tr(kReadCommitted, "TSGenerico");
    TSTPNota = tr({}, "TSTPNota");
    TSTRubrica = tr({QStringLiteral("write"), QStringLiteral("isc_tpb_nowait"),
                     QStringLiteral("rec_version"), QStringLiteral("read_committed")},
                    "TSTRubrica");
    TSTCliente = tr({}, "TSTCliente");
    TSTBanche = tr({}, "TSTBanche");
    TSTDescrizioni = tr({}, "TSTDescrizioni");
    TSTScadenze = tr({}, "TSTScadenze");
    TSTPred = tr(kReadCommitted, "TSTPred");
    TSTOperazioni = tr({}, "TSTOperazioni");

    auto view = [this](Transaction *t, const ViewConfig &cfg) {
        return new TableView(*t, cfg, this);
    };
    {
        ViewConfig c;
        c.table = QStringLiteral("TPNOTA");
        c.columns = JournalColumns::names();
        c.orderBy = QStringLiteral("ORDER BY DATA,ID");
        c.calculated = QStringList{"ClcSaldoC", "ClcSaldoB", "ClcFuoriCassa"};
        TPNota = view(TSTPNota, c);
        // Opened at session start like every view, but on no rows: each reader of the
        // journal (the register) sets its own selection first, and reading the whole
        // journal there would cost a large archive seconds and hundreds of MB.
        TPNota->setSelection(QStringLiteral("1 = 0"));
    }
    {
        ViewConfig c;
        c.table = QStringLiteral("TRUBRICA");
        c.columns = QStringList{
            "ID",        "DENOMINAZIONE",    "INDIRIZZO", "CITTA", "PROVINCIA", "CAP",
            "TELLAVORO", "TELCASA",          "FAX",       "CEL1",  "CEL2",      "EMAIL1",
            "EMAIL2",    "INSTANTMESSENGER", "EXTRA",     "WEB",   "TIPO"};
        c.orderBy = QStringLiteral("ORDER BY DENOMINAZIONE");
        c.unmatched = QStringList{"EXTRA"};
        TRubrica = view(TSTRubrica, c);
    }
    {
        ViewConfig c;
        c.table = QStringLiteral("TCLIENTE");
        c.columns =
            QStringList{"ID", "CODICE", "IMG", "NOMEFILE", "EMAIL", "WEB", "INVIOEMAIL", "VER"};
        c.unmatched = QStringList{"IMG"};
        TCliente = view(TSTCliente, c);
    }
    {
        ViewConfig c;
        c.table = QStringLiteral("TBANCHE");
        c.columns = QStringList{"ID", "BANCA"};
        TBanche = view(TSTBanche, c);
    }
    {
        ViewConfig c;
        c.table = QStringLiteral("TDESCRIZIONI");
        c.columns = QStringList{"ID", "DESCRIZIONE"};
        c.orderBy = QStringLiteral("ORDER BY DESCRIZIONE");
        c.cached = true;
        TDescrizioni = view(TSTDescrizioni, c);
    }
    {
        ViewConfig c;
        c.table = QStringLiteral("TSCADENZE");
        c.columns =
            QStringList{"ID", "DESCRIZIONE", "CONTROPARTE", "DATA", "COMPLETATO", "IMPORTO"};
        c.orderBy = QStringLiteral("ORDER BY DATA");
        c.commitAtOnce = true;
        c.calculated = QStringList{"CampoMisto"};
        TScadenze = view(TSTScadenze, c);
        // What the quick search of the schedule looks in: the description, a blank and
        // the counterpart, whole. The schedule's selection computes the same text in
        // its statement; this copy serves whoever reads the loaded rows.
        const int description = TScadenze->fieldIndex(QStringLiteral("DESCRIZIONE"));
        const int counterpart = TScadenze->fieldIndex(QStringLiteral("CONTROPARTE"));
        const int mixed = TScadenze->fieldIndex(QStringLiteral("CampoMisto"));
        TScadenze->setCalcHandler([=](TableView &v, int row) {
            v.setCalcValue(row, mixed,
                           v.value(row, description).toString() + QLatin1Char(' ') +
                               v.value(row, counterpart).toString());
        });
    }
    {
        ViewConfig c;
        c.table = QStringLiteral("TDEF");
        c.columns = QStringList{"ID", "TDESCRIZIONI"};
        c.commitAtOnce = true;
        TPred = view(TSTPred, c);
    }
    {
        ViewConfig c;
        c.table = QStringLiteral("TOPERAZIONI");
        c.columns = QStringList{"ID", "OPERAZIONE"};
        c.orderBy = QStringLiteral("ORDER BY OPERAZIONE");
        c.cached = true;
        TOperazioni = view(TSTOperazioni, c);
    }
    Changes = new RecordChanges(this);
    Events = new ArchiveEvents(*Database, SharedArchive::eventNames(), this);
    Names = new NameLists(*this, this);
    Database->setReconnect([this] { reconnect(); });
    DM = this;
}

TDM::~TDM()
{
    try {
        Database->disconnect();
    } catch (const DbError &) {
    }
    if (DM == this)
        ServerCalls::uninstall();
    if (DM == this)
        DM = nullptr;
    if (g_damageLogger == this) {
        Fb::setDamageHook({});
        g_damageLogger = nullptr;
    }
}

QString TDM::tempFolder() const
{
    return QDir(m_folder).filePath(QStringLiteral("Temp"));
}

void TDM::Notifica(const QString &text)
{
    if (!text.isEmpty())
        m_dialogs->notify(text);
}

bool TDM::Conferma(const QString &text)
{
    return m_dialogs->confirm(text);
}

UserDialogs::CloseAnswer TDM::askSaveBeforeClose()
{
    return m_dialogs->closePrompt(QStringLiteral("Salvare prima di uscire?"));
}

int TDM::ProssimoID(const QString &table)
{
    return NextId::take(*TSGenerico, table);
}

QString TDM::LeggiVersione()
{
    return m_settings->version();
}

void TDM::ElencaFile(const QString &folder, QStringList &list)
{
    const QDir dir(folder);
    QString prefix = folder;
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        list << prefix + name;
}

QStringList TDM::fetchNames(const QString &countSql, const QString &listSql)
{
    const int total = Query::scalar(*TSGenerico, countSql).toInt();
    QStringList names;
    if (total <= 0)
        return names;
    Query q(*TSGenerico, listSql);
    q.execute();
    while (names.size() < total && q.next())
        names << q.value(0).toString();
    return names;
}

QStringList TDM::contactNames()
{
    return fetchNames(QStringLiteral("SELECT COUNT(ID) AS TOT FROM TRUBRICA"),
                      QStringLiteral("SELECT Denominazione FROM TRUBRICA order by Denominazione"));
}

QStringList TDM::bankNames()
{
    return fetchNames(QStringLiteral("SELECT COUNT(ID) AS TOT FROM TBANCHE"),
                      QStringLiteral("SELECT BANCA FROM TBANCHE"));
}

QStringList TDM::categoryNames()
{
    return fetchNames(QStringLiteral("SELECT COUNT(ID) AS TOT FROM TDESCRIZIONI"),
                      QStringLiteral("SELECT DESCRIZIONE FROM TDESCRIZIONI ORDER BY DESCRIZIONE"));
}

QStringList TDM::operationNames()
{
    return fetchNames(QStringLiteral("SELECT COUNT(ID) AS TOT FROM TOPERAZIONI"),
                      QStringLiteral("SELECT OPERAZIONE FROM TOPERAZIONI ORDER BY OPERAZIONE"));
}

void TDM::showError(const QString &text)
{
    m_dialogs->error(QStringLiteral("Taccuro"), text);
}

QStringList TDM::readPercorso() const
{
    const QString percorsoFile = QDir(m_folder).filePath(QStringLiteral("percorso.txt"));
    if (!QFile::exists(percorsoFile))
        return {};
    QFile f(percorsoFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw DbError(QStringLiteral("Impossibile leggere il file \"percorso.txt\": %1")
                          .arg(f.errorString()));
    QStringList lines;
    QTextStream in(&f);
    while (!in.atEnd())
        lines << in.readLine().trimmed();
    if (lines.size() < 2)
        throw DbError(QStringLiteral("Il file \"percorso.txt\" deve contenere due righe: la "
                                     "cartella degli archivi da aprire e quella del gestore "
                                     "archivi."));
    return lines.mid(0, 2);
}

QString TDM::resolveArchivePath(const QString &picked)
{
    const QStringList lines = readPercorso();
    if (lines.isEmpty())
        return picked;
    m_percorso = lines;
    QString folder = lines[0];
    // Line 1 may be "host:/folder" for a Firebird server: keep it as written.
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    return folder + QLatin1Char('/') + QFileInfo(picked).fileName();
}

void TDM::upgradeSchema()
{
    auto step = [this](const std::function<void()> &work) { schemaStep(*TSDatabase, work); };
    auto run = [this](const QString &sql) { Query::run(*TSDatabase, sql); };
    step([&] {
        run(QStringLiteral("CREATE TABLE TDEF (ID VARCHAR(10), TDESCRIZIONI VARCHAR(255))"));
    });
    step([&] { run(QStringLiteral("CREATE TABLE TIMPOSTAZIONI (ID INTEGER,PSW VARCHAR(250))")); });
    // The password row is a step of its own, taken at every opening: the engine lets no
    // row into a table before its creation is committed, and an opening that stopped
    // between the two (a crash, an initial password the archive cannot hold) would
    // otherwise leave an archive that accepts no password for ever.
    step([&] { addPasswordRow(); });
    step([&] {
        run(QStringLiteral("CREATE TABLE TOPERAZIONI (ID INTEGER,OPERAZIONE  VARCHAR(255));"));
    });
    step([&] { run(QStringLiteral("ALTER TABLE TSCADENZE ADD IMPORTO FLOAT DEFAULT 0;")); });
    // The statistics list every category and counterpart of the journal; these
    // indexes let them be read without sorting the whole journal.
    step([&] { run(QStringLiteral("CREATE INDEX TPNOTA_GRUPPO ON TPNOTA (GRUPPO)")); });
    step([&] { run(QStringLiteral("CREATE INDEX TPNOTA_CONTROPARTE ON TPNOTA (CONTROPARTE)")); });
    StatementTables::upgrade(*this);
    PaymentTables::upgrade(*TSDatabase);
    // The generators first: the journal's triggers move its generator on.
    NextId::raiseGenerators(*TSDatabase);
    ClosingSchema::upgrade(*TSDatabase);
    InvoiceTables::upgrade(*TSDatabase);
    AttachmentTables::upgrade(*TSDatabase);
    SharedArchive::upgradeSchema(*this);
    step([&] { IdIndexes::add(*TSDatabase); });
}

void TDM::addPasswordRow()
{
    if (Query::scalar(*TSDatabase, QStringLiteral("SELECT COUNT(*) FROM TIMPOSTAZIONI")).toInt() !=
        0)
        return;
    QByteArray initial;
    try {
        initial = Win1252::encode(m_settings->initialPassword());
    } catch (const EncodingError &e) {
        // Without its row the archive would refuse every password with no word why.
        Notifica(QStringLiteral("L'archivio non ha ancora una password e la password iniziale "
                                "impostata (\"Password/Initial\" in %1) non può essere usata: "
                                "%2\nNessuna password sarà accettata: correggere "
                                "l'impostazione e riaprire l'archivio.")
                     .arg(QDir::toNativeSeparators(m_settings->fileName()), e.message()));
        throw;
    }
    const std::string verifier =
        passwordVerifier(std::string_view(initial.constData(), size_t(initial.size())));
    Query::run(*TSDatabase, QStringLiteral("INSERT INTO TIMPOSTAZIONI (ID, PSW) VALUES (1, ?)"),
               {QString::fromStdString(verifier)});
}

void TDM::connectArchive(const QString &path, const QString &archivePassword)
{
    m_archivePath = path;
    m_damageLogged = false;
    ArchiveKeyring &keyring = ArchiveKeyring::instance();
    keyring.forget();
    HistorySeal::forget(); // the history's key is each archive's own
    if (!archivePassword.isEmpty()) {
        const QByteArray password = Win1252::encode(archivePassword);
        keyring.usePassword(password);
        // A change of the password left half done opens with the new password too.
        PasswordChangeIntent::offerKeys(path, password);
    }
    attach(path);
}

void TDM::attach(const QString &path)
{
    // The opening and the connection made again wait as long as their own time-out says,
    // without painting the windows meanwhile: nothing else may reach the engine then.
    const ServerCalls::Direct direct;
    const long timeoutMs = m_settings->archiveConnectTimeoutMs();
    Database->setConnectTimeout(int((timeoutMs + 999) / 1000));
    QElapsedTimer waited;
    waited.start();
    try {
        Database->connect(path, m_settings->adminUser(), m_settings->adminPassword());
    } catch (const ArchiveKeyError &) {
        throw; // the password window answers it
    } catch (const DbError &e) {
        if (!ArchiveConnection::namesServer(path))
            throw;
        // The engine's own text ("connection rejected by remote interface") says
        // neither which server failed nor that it was waited for in vain.
        const QString why =
            waited.elapsed() + 500 >= timeoutMs
                ? QStringLiteral("il server non ha risposto entro %1 secondi "
                                 "(\"Firebird/ConnectTimeout\" nelle impostazioni).")
                      .arg(double(timeoutMs) / 1000)
                : QStringLiteral("il server ha rifiutato la connessione.");
        throw DbError(QStringLiteral("Impossibile aprire l'archivio \"%1\": %2\nCausa: %3")
                          .arg(path, why, e.message()));
    }
    Names->forgetAll(); // another archive, or the same one as others left it
    const bool shared = Database->isOnServer();
    boundServerCalls(shared);
    for (Transaction *t : findChildren<Transaction *>(QString(), Qt::FindDirectChildrenOnly))
        if (t != TSDatabase)
            t->setSharedReads(shared);
    TSDatabase->start();
    TSGenerico->start();
    ClosingSchema::nameSession(*TSGenerico);
    if (shared) {
        try {
            Events->start();
        } catch (const DbError &) {
            // Without events the others' work shows at the next refresh the user asks
            // for. The client opens the event connection to the address it connected to,
            // and a server that does not answer there (bound to another address, a
            // firewall, a relay in between) leaves the attachment itself broken: attach
            // again and go on without events.
            try {
                Database->disconnect();
            } catch (const DbError &) {
            }
            Database->connect(path, m_settings->adminUser(), m_settings->adminPassword());
            TSDatabase->start();
            TSGenerico->start();
        }
    }
}

void TDM::boundServerCalls(bool shared)
{
    if (!shared) {
        ServerCalls::uninstall();
        return;
    }
    ServerCalls::Bound bound;
    bound.limitMs = m_settings->archiveCallTimeoutMs();
    bound.waitLonger = [this, limit = bound.limitMs] {
        return Conferma(ServerCalls::stalledQuestion(limit));
    };
    bound.abandon = [this] { Database->abandonCall(); };
    ServerCalls::install(bound);
}

void TDM::reconnect()
{
    try {
        Database->disconnect();
    } catch (const DbError &) {
        // The old attachment is gone with its server: only its interface was let go.
    }
    attach(m_archivePath);
}

void TDM::openViews()
{
    const std::pair<Transaction *, TableView *> order[] = {
        {TSTPNota, TPNota},   {TSTRubrica, TRubrica},         {TSTCliente, TCliente},
        {TSTBanche, TBanche}, {TSTDescrizioni, TDescrizioni}, {TSTScadenze, TScadenze},
        {TSTPred, TPred},     {TSTOperazioni, TOperazioni}};
    for (const auto &[tr, view] : order) {
        tr->start();
        // Thousands of rows each, read again at once by the window that shows them
        // with its own selection: reading them here only made the start slower (the
        // journal's empty selection still makes the engine go through every entry).
        if (view != TPNota && view != TRubrica && view != TScadenze)
            view->open();
    }
}
