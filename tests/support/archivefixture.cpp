/*
 * Gives each test a program folder with its own copy of a template archive, and reads or changes
 * archives over separate, short-lived connections. The template is built once per process and
 * copied in SetUp(), so a test's writes never reach the next one. openSession() then connects the
 * data module through openAllViews(), while rows() and exec() bypass that module and so meet only
 * what it has committed.
 */
#include "support/archivefixture.h"

#include "store/archiveconnection.h"
#include "store/programfolder.h"
#include "store/query.h"
#include "store/tableview.h"
#include "store/tdm.h"
#include "store/transaction.h"

#include <QDir>
#include <QFile>

namespace {
const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("tallowfin");
} // namespace

QString cachedTemplate()
{
    // Static, so the folder outlasts every fixture that copies from it and is removed when the
    // program exits.
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("TACCURO.FDB"));
        ProgramFolder::buildTemplate(path, kUser, kPassword);
    }
    return path;
}

// A fatal failure here makes GoogleTest skip the test body, but TearDown() still runs, with dm
// possibly null.
void ArchiveFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    QDir().mkpath(ProgramFolder::archivesFolder(folder()));
    ASSERT_TRUE(QFile::copy(cachedTemplate(), ProgramFolder::templatePath(folder())));
    // QFile::copy() carries over the source's permissions, so the copy's mode is set explicitly.
    QFile::setPermissions(ProgramFolder::templatePath(folder()),
                          QFile::ReadOwner | QFile::WriteOwner);
    ProgramFolder::setUp(folder(), kUser, kPassword);
    user = std::make_shared<ScriptedDialogs>();
    dm = std::make_unique<TDM>(folder(), user);
}

void ArchiveFixture::TearDown()
{
    dm.reset();
}

QString ArchiveFixture::archive() const
{
    return ProgramFolder::archivesFolder(folder()) + QStringLiteral("Archivio 1.TCRDB");
}

void ArchiveFixture::openSession()
{
    ASSERT_NO_THROW(openAllViews(*dm, archive()))
        << user->notices.join(QLatin1Char('\n')).toStdString();
}

void openAllViews(TDM &dm, const QString &archivePath, const QString &archivePassword)
{
    // The order matters: the schema is upgraded on the connected archive before any view reads its
    // tables.
    dm.connectArchive(dm.resolveArchivePath(archivePath), archivePassword);
    dm.upgradeSchema();
    dm.openViews();
    // The session leaves the large views to the windows that show them; the tests
    // of those windows' parts find them read, as the windows have them.
    for (TableView *view : {dm.TPNota, dm.TRubrica, dm.TScadenze})
        if (!view->isOpen())
            view->open();
}

QList<QVariantList> ArchiveFixture::rows(const QString &archivePath, const QString &sql,
                                         const QVariantList &params)
{
    ArchiveConnection db;
    db.connect(archivePath, kUser, kPassword);
    QList<QVariantList> out;
    {
        // The block ends the query and transaction before disconnect(). With rec_version, a row
        // under change elsewhere is read in its last committed version.
        Transaction tr(db,
                       {QStringLiteral("read"), QStringLiteral("read_committed"),
                        QStringLiteral("rec_version")},
                       QStringLiteral("check"));
        Query q(tr, sql);
        q.bindAll(params);
        q.execute();
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.columnCount(); ++i)
                row << q.value(i);
            out << row;
        }
        tr.commit();
    }
    db.disconnect();
    return out;
}

// Fetches the whole result; with no rows the list is empty, so callers indexing [0] need a query
// such as COUNT(*) that always yields one.
QVariantList ArchiveFixture::firstRow(const QString &archivePath, const QString &sql,
                                      const QVariantList &params)
{
    const QList<QVariantList> all = rows(archivePath, sql, params);
    return all.isEmpty() ? QVariantList() : all.first();
}

void ArchiveFixture::exec(const QString &archivePath, const QString &sql,
                          const QVariantList &params)
{
    ArchiveConnection db;
    db.connect(archivePath, kUser, kPassword);
    {
        Transaction tr(db, {}, QStringLiteral("exec"));
        Query::run(tr, sql, params);
        tr.commit();
    }
    db.disconnect();
}
