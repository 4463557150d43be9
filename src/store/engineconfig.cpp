/*
 * Builds a private root folder for the engine under the lock folder, then points the FIREBIRD
 * variable at it. Copies, links and the two configuration files are put in place first; the
 * variable and the plugin path are set last, so an early return leaves the environment untouched
 * and the module reported as unavailable. The lock variable must therefore be set before install
 * runs.
 */
#include "store/engineconfig.h"

#include "crypto/archivekey.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool g_installed = false;
QString g_plugin;

// Where the module is: beside the installed program first, then in the build tree.
QString findPlugin()
{
    const QString override = qEnvironmentVariable("TACCURO_CRYPT_PLUGIN");
    // An override naming no existing file gives an empty path; the usual places are not tried
    // after it.
    if (!override.isEmpty())
        return QFileInfo::exists(override) ? QFileInfo(override).absoluteFilePath() : QString();
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() +
                          QStringLiteral("/../" TACCURO_INSTALL_LIBDIR
                                         "/taccuro/libtaccurocrypt.so");
    candidates << QStringLiteral(TACCURO_BUILD_PLUGIN_DIR "/libtaccurocrypt.so");
    for (const QString &path : candidates) {
        // The canonical path drops the "/../" and resolves links, so one module gives one text for
        // the folder's hash and for plugins.conf.
        if (QFileInfo::exists(path))
            return QFileInfo(path).canonicalFilePath();
    }
    return {};
}

bool writeIfChanged(const QString &path, const QByteArray &text)
{
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text)
        return true;
    QSaveFile file(path);
    // QSaveFile writes aside and replaces the file at commit, so another program reading it finds
    // the old text or the new one, never half of either.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

bool copyIfChanged(const QString &from, const QString &to)
{
    const QFileInfo source(from);
    const QFileInfo copy(to);
    // Nothing to copy counts as success, so a system without this file does not stop the install.
    if (!source.exists())
        return true;
    // Same size and no older than the source is taken as unchanged, without reading either: a copy
    // made at 10:05 of a file last changed at 10:00 is kept.
    if (copy.exists() && !copy.isSymLink() && copy.size() == source.size() &&
        copy.lastModified() >= source.lastModified())
        return true;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return writeIfChanged(to, in.readAll());
}

} // namespace

namespace EngineConfig {

void install()
{
    if (g_installed)
        return;
    // Set before the checks, so an attempt that fails is not repeated in this process.
    g_installed = true;
    const QString plugin = findPlugin();
    const QString lockDir = qEnvironmentVariable("FIREBIRD_LOCK");
    if (plugin.isEmpty() || lockDir.isEmpty())
        return;
    // One folder per module: two programs of one user write the same text into it.
    const QString root = lockDir + QStringLiteral("/root-%1").arg(qHash(plugin), 0, 16);
    // A program started by this one inherits the folder as its root already.
    QString systemRoot = qEnvironmentVariable("FIREBIRD");
    // Taking our own folder as the system's would make its links point at themselves and its
    // configuration files include themselves.
    if (systemRoot.isEmpty() || QFileInfo(systemRoot) == QFileInfo(root))
        systemRoot = QStringLiteral(TACCURO_FIREBIRD_ROOT);
    if (!QFileInfo(systemRoot).isDir())
        return;
    if (!QDir().mkpath(root))
        return;
    // The engine refuses the character sets of a module it reaches through a link,
    // so the intl folder holds copies, renewed whenever the system's change.
    const QString intl = root + QStringLiteral("/intl");
    QDir().mkpath(intl);
    for (const char *name : {"libfbintl.so", "fbintl.conf"}) {
        if (!copyIfChanged(systemRoot + QStringLiteral("/intl/") + QLatin1String(name),
                           intl + QLatin1Char('/') + QLatin1String(name)))
            return;
    }
    for (const char *name : {"firebird.msg", "plugins", "lib", "UDF", "databases.conf",
                             "fbtrace.conf", "security3.fdb"}) {
        const QString target = systemRoot + QLatin1Char('/') + QLatin1String(name);
        const QString link = root + QLatin1Char('/') + QLatin1String(name);
        // A name that is no link has an empty target, so it differs too. The old entry goes first
        // because QFile::link does not replace an existing name.
        if (QFileInfo::exists(target) && QFileInfo(link).symLinkTarget() != target) {
            QFile::remove(link);
            QFile::link(target, link);
        }
    }
    const QByteArray module = plugin.toUtf8();
    QByteArray plugins;
    if (QFileInfo::exists(systemRoot + QStringLiteral("/plugins.conf")))
        plugins += "include " + (systemRoot + QStringLiteral("/plugins.conf")).toUtf8() + '\n';
    // Both plugins live in the one module, so each gets a block of its own with the same path.
    for (const char *name : {ArchiveKey::kCipherPlugin, ArchiveKey::kKeyHolderPlugin})
        plugins += QByteArray("Plugin = ") + name + " {\n\tModule = " + module + "\n}\n";
    QByteArray firebird;
    if (QFileInfo::exists(systemRoot + QStringLiteral("/firebird.conf")))
        firebird += "include " + (systemRoot + QStringLiteral("/firebird.conf")).toUtf8() + '\n';
    firebird += QByteArray("KeyHolderPlugin = ") + ArchiveKey::kKeyHolderPlugin + '\n';
    if (!writeIfChanged(root + QStringLiteral("/plugins.conf"), plugins) ||
        !writeIfChanged(root + QStringLiteral("/firebird.conf"), firebird))
        return;
    // Set only once both files are written, since from here on the engine, and programs started by
    // this one, take the folder as their root.
    qputenv("FIREBIRD", QFile::encodeName(root));
    g_plugin = plugin;
}

bool cryptPluginAvailable()
{
    return !g_plugin.isEmpty();
}

QString cryptPluginPath()
{
    return g_plugin;
}

} // namespace EngineConfig
