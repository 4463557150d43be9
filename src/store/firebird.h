#pragma once

#include "store/dberror.h"

#include <firebird/Interface.h>

#include <QString>

// Thin helpers over the Firebird OO API shared by the data layer's classes.
namespace Fb {

Firebird::IMaster *master();
Firebird::IUtil *util();
// The engine's text of a failed call.
QString statusText(const Firebird::IStatus *status);

// One status vector per call; throws DbError with the engine's text on failure.
class Status final
{
public:
    Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}
    ~Status() { m_status->dispose(); }
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;
    Firebird::ThrowStatusWrapper *operator&() { return &m_wrapper; }

private:
    Firebird::IStatus *m_status;
    Firebird::ThrowStatusWrapper m_wrapper;
};

// Runs an engine call and turns the engine's exception into DbError.
template <typename F> auto call(F &&f)
{
    try {
        Status status;
        return f(&status);
    } catch (const Firebird::FbException &e) {
        throw DbError(statusText(e.getStatus()));
    }
}

} // namespace Fb
