#pragma once

#include "store/dberror.h"
#include "store/servercalls.h"

#include <firebird/Interface.h>

#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

// Thin helpers over the Firebird OO API shared by the data layer's classes.
namespace Fb {

Firebird::IMaster *master();
Firebird::IUtil *util();
// The engine's text of a failed call.
QString statusText(const Firebird::IStatus *status);
// Throws the error of a failed call: ConnectionLostError when the server cannot be
// reached, RowConflictError (changed) for a write another user's change refused,
// DbError otherwise; each with the engine's text.
[[noreturn]] void throwStatus(const Firebird::IStatus *status);
// Called whenever a call fails because the server cannot be reached, before the
// error is thrown: the connections mark themselves lost there.
void setConnectionLostHook(std::function<void()> hook);
// What the user reads when the server went away, with the engine's words as the cause.
QString connectionLostText(const QString &cause);
// Called whenever a call fails because the archive's file is damaged, with the
// engine's text, before ArchiveDamagedError is thrown: the data module logs it there.
void setDamageHook(std::function<void(const QString &engineText)> hook);
// What the user reads about a damaged archive, with the engine's words beneath.
QString damagedArchiveText(const QString &engineText);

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

// Holds one reference to an engine interface and releases it on every way out of a
// scope, unless take() hands it on. For handles whose success path ends them
// (commit, close, free), take() before that call: those release the interface.
template <typename T> class Ref final
{
public:
    explicit Ref(T *p = nullptr) : m_p(p) {}
    ~Ref()
    {
        if (m_p)
            m_p->release();
    }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    T *take() { return std::exchange(m_p, nullptr); }

private:
    T *m_p;
};

// Ends a blob that could not be finished: a new one is cancelled, so no half-written
// blob stays behind; if even that fails, the interface is released.
void discardBlob(Firebird::IBlob *blob);

// Runs an engine call on this thread and turns the engine's exception into DbError.
template <typename F> auto callHere(F &&f)
{
    try {
        Status status;
        return f(&status);
    } catch (const Firebird::FbException &e) {
        throwStatus(e.getStatus());
    }
}

// Runs an engine call and turns the engine's exception into DbError; on the windows'
// thread of a program on a server archive, under the bound of ServerCalls.
template <typename F> auto call(F &&f)
{
    if (!ServerCalls::handsOff())
        return callHere(f);
    using Result = decltype(callHere(f));
    if constexpr (std::is_void_v<Result>) {
        ServerCalls::run([&] { callHere(f); });
    } else {
        std::optional<Result> result;
        ServerCalls::run([&] { result.emplace(callHere(f)); });
        return std::move(*result);
    }
}

} // namespace Fb
