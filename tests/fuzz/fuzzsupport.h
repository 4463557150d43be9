#pragma once

// What the fuzz targets share: a check that ends the run with its reason (the fuzzer
// keeps the input that failed it), and the file a reader that reads by path is given.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "fuzz check failed: %s (%s) at %s:%d\n", what, #condition,        \
                         __FILE__, __LINE__);                                                      \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace Fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A file of the target's own folder holding exactly `content`; the folder goes when
// the run ends.
inline QString fileWith(const QByteArray &content, const QString &name = QStringLiteral("input"))
{
    static QTemporaryDir folder;
    FUZZ_CHECK(folder.isValid(), "a temporary folder for the input");
    const QString path = folder.filePath(name);
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "the input file opens");
    FUZZ_CHECK(f.write(content) == content.size(), "the input file is written");
    f.close();
    return path;
}

} // namespace Fuzz
