#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Files are written beside their target and renamed over it only once every byte
// reached the disk: a failure (a full disk, say) leaves the old file whole and no
// part of the new one, and is reported. QSaveFile alone does not do this: its
// commit() reports success when the flush of its buffered tail fails, and a short
// write is no error to it.
namespace SafeWrite {

enum class Access { Default, OwnerOnly };

// Flushes the file, checks that all was written, then renames it over its target.
// Returns the error text, empty on success; on failure nothing is renamed.
QString commit(QSaveFile &file);

// Opens the file for writing; OwnerOnly makes it readable by its owner alone (0600)
// before any byte is in it. Returns the error text, empty on success.
QString open(QSaveFile &file, Access access = Access::Default);

// The whole of a file in one call.
QString writeFile(const QString &path, const QByteArray &bytes, Access access = Access::Default);

} // namespace SafeWrite
