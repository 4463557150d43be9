#pragma once

#include "support/scripteddialogs.h"

#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>

class TDM;

// A program folder of its own for each test, with "Archivio 1" copied from the real
// template, and a data module whose dialogs are answered by the script.
class ArchiveFixture : public ::testing::Test
{
public:
    // A statement on a second, independent connection: what another reader of the
    // archive file sees, i.e. only what was committed.
    static QVariantList firstRow(const QString &archivePath, const QString &sql,
                                 const QVariantList &params = {});
    static QList<QVariantList> rows(const QString &archivePath, const QString &sql,
                                    const QVariantList &params = {});
    static void exec(const QString &archivePath, const QString &sql,
                     const QVariantList &params = {});

protected:
    void SetUp() override;
    void TearDown() override;

    // Connects "Archivio 1" and opens every view, as a session start does
    // (the password is taken as accepted).
    void openSession();
    QString folder() const { return m_dir.path(); }
    QString archive() const;

    QTemporaryDir m_dir;
    std::shared_ptr<ScriptedDialogs> user;
    std::unique_ptr<TDM> dm;
};

// Builds the template once per test program and copies it.
QString cachedTemplate();

// Connects the archive and opens every view: those a session start opens once the
// password is accepted (the archive's password, for an encrypted one), and the
// journal, contacts and due dates that their windows read when they open; for tests
// and benchmarks. Throws DbError.
void openAllViews(TDM &dm, const QString &archivePath, const QString &archivePassword = {});
