#pragma once

#include <QString>

// The log of the archive errors the user was shown, "taccuro.log" in the program
// folder, so that a failure seen once can be understood later. It stays small: past
// its limit the file becomes "taccuro.log.1" (replacing the one before) and a new one
// starts. Writing it never fails the program: a log that cannot be written is skipped.
class ErrorLog final
{
public:
    static constexpr qint64 kLimitBytes = 256 * 1024;

    explicit ErrorLog(const QString &programFolder);

    QString fileName() const { return m_fileName; }
    QString previousFileName() const { return m_fileName + QStringLiteral(".1"); }

    // One entry: the time, the archive, what the user was told and the engine's text.
    void append(const QString &archive, const QString &cause, const QString &engineText);

private:
    QString m_fileName;
};
