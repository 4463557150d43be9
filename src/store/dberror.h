#pragma once

#include <QString>
#include <stdexcept>

// Every failure of the data layer reaches callers as this one type, carrying the
// engine's own text (or ours, for failures found before the engine is asked).
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A text holds a character that the archive's 8-bit character set cannot store.
class EncodingError : public DbError
{
public:
    using DbError::DbError;
};

// Another program changed or deleted a row while it was held (the write matched no
// row, or the engine refused it for an uncommitted or newer change of another user).
// The message says, in Italian, which row and what happened.
class RowConflictError : public DbError
{
public:
    enum class Kind { Changed, Gone };
    RowConflictError(const QString &message, Kind kind) : DbError(message), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The connection to the archive's server is lost (the server stopped, the network
// failed): every statement fails until the archive is connected again.
class ConnectionLostError : public DbError
{
public:
    using DbError::DbError;
};

// The engine found the archive's file damaged (a page that does not read back as it
// was written): the message says so in Italian and points to the backups, with the
// engine's own text beneath.
class ArchiveDamagedError : public DbError
{
public:
    using DbError::DbError;
};
