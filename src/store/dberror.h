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
