#include "store/settings.h"
#include "support/printers.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The settings table of the README: each key with the default it documents. A row
// may name several keys ("`Smtp/Host`, `Smtp/Port`") with their defaults in the
// same order; "(empty…)" stands for an empty value and a unit after a number ("60
// s") is the README's, not the file's.
QMap<QString, QString> documentedDefaults(QString *problem)
{
    QFile readme(QStringLiteral(README_PATH));
    if (!readme.open(QIODevice::ReadOnly)) {
        *problem = "cannot read " + readme.fileName();
        return {};
    }
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf(QLatin1String("## Settings"));
    const qsizetype end = text.indexOf(QLatin1String("\n## "), start + 1);
    static const QRegularExpression row(QStringLiteral("^\\|([^|]*)\\|([^|]*)\\|"),
                                        QRegularExpression::MultilineOption);
    static const QRegularExpression key(QStringLiteral("`([^`]+)`"));
    static const QRegularExpression unit(QStringLiteral("^(\\d+) (s|KB|MB)$"));
    QMap<QString, QString> out;
    auto rows = row.globalMatch(text.mid(start, end - start));
    while (rows.hasNext()) {
        const auto m = rows.next();
        QStringList keys;
        auto k = key.globalMatch(m.captured(1));
        while (k.hasNext())
            keys << k.next().captured(1);
        if (keys.isEmpty())
            continue; // the heading and the rule under it
        QStringList values = m.captured(2).split(QLatin1Char(','));
        if (keys.size() == 1)
            values = QStringList{m.captured(2)};
        if (values.size() != keys.size()) {
            *problem = "a row with " + QString::number(keys.size()) + " keys and " +
                       QString::number(values.size()) + " defaults: " + m.captured(0);
            return {};
        }
        for (int i = 0; i < keys.size(); ++i) {
            QString v = values[i].trimmed();
            if (v.startsWith(QLatin1String("(empty")))
                v.clear();
            const auto u = unit.match(v);
            if (u.hasMatch())
                v = u.captured(1);
            out.insert(keys[i], v);
        }
    }
    return out;
}

} // namespace

// The README's settings table says what a fresh settings file holds: every key the
// program writes is there with the value it writes, and no key is documented that
// the program does not write.
TEST(Settings, TheReadmeTellsTheDefaultsAFreshFileGets)
{
    QString problem;
    const QMap<QString, QString> documented = documentedDefaults(&problem);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_FALSE(documented.isEmpty());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Settings(folder.path()).writeDefaults();
    const QSettings written(folder.filePath("taccuro.ini"), QSettings::IniFormat);
    for (const QString &k : written.allKeys()) {
        SCOPED_TRACE(k.toStdString());
        ASSERT_TRUE(documented.contains(k)) << "not in the README's settings table";
        EXPECT_EQ(documented.value(k), written.value(k).toString());
    }
    for (const QString &k : documented.keys())
        EXPECT_TRUE(written.contains(k)) << k.toStdString() << " is documented but never written";
}

// The update and sponsor service asks over https unless the installation says
// otherwise.
TEST(Settings, TheUpdateServerIsReachedOverHttps)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const Settings settings(folder.path());
    EXPECT_TRUE(settings.updateServer().startsWith("https://"))
        << settings.updateServer().toStdString();
}
