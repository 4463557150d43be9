#include "store/servercalls.h"

#include "store/dberror.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// How long each side spins for the other before it sleeps: the calls of a fetch loop
// follow each other within microseconds, and a sleep and a wake-up per call would cost
// more than the calls.
constexpr auto kSpin = std::chrono::microseconds(200);
// How long the calling thread sleeps before it paints the windows meanwhile.
constexpr auto kQuietWait = std::chrono::milliseconds(100);
constexpr int kPaintEveryMs = 20;

// One thread that runs the calls handed to it, one at a time.
class Worker
{
public:
    Worker() : m_thread([this] { loop(); }) {}
    ~Worker()
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    void post(const std::function<void()> *job)
    {
        m_failure = nullptr;
        m_job = job;
        m_state.store(kPosted);
        if (m_sleeping.load()) {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_wake.notify_one();
        }
    }
    bool isDone() const { return m_state.load() == kDone; }
    // Spins, then sleeps up to `sleep`; true once the call is done.
    bool waitDone(std::chrono::milliseconds sleep)
    {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        while (std::chrono::steady_clock::now() < until)
            if (isDone())
                return true;
            else
                std::this_thread::yield();
        std::unique_lock<std::mutex> lock(m_lock);
        return m_doneSignal.wait_for(lock, sleep, [this] { return isDone(); });
    }
    // Takes the finished call back; what it threw.
    std::exception_ptr take()
    {
        m_state.store(kIdle);
        return std::exchange(m_failure, nullptr);
    }

private:
    static constexpr int kIdle = 0, kPosted = 1, kDone = 2;

    void loop()
    {
        for (;;) {
            const auto until = std::chrono::steady_clock::now() + kSpin;
            while (m_state.load() != kPosted && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            if (m_state.load() != kPosted) {
                std::unique_lock<std::mutex> lock(m_lock);
                m_sleeping.store(true);
                m_wake.wait(lock, [this] { return m_stop || m_state.load() == kPosted; });
                m_sleeping.store(false);
                if (m_stop)
                    return;
            }
            try {
                (*m_job)();
            } catch (...) {
                m_failure = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> guard(m_lock);
                m_state.store(kDone);
            }
            m_doneSignal.notify_one();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_doneSignal;
    std::atomic<int> m_state{kIdle};
    std::atomic<bool> m_sleeping{false};
    bool m_stop = false;
    const std::function<void()> *m_job = nullptr;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

struct State
{
    ServerCalls::Bound bound;
    std::function<void(bool)> display;
    std::thread::id owner;
    bool installed = false;
    bool running = false;
    bool waiting = false;
    std::unique_ptr<Worker> worker;
};

// The Direct scopes alive on this thread.
thread_local int g_direct = 0;

State &state()
{
    static State s;
    return s;
}

// Waits with the windows painted until the call is done or `ms` have passed.
bool paintWhileWaiting(Worker &worker, long ms)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (worker.isDone() || waited.elapsed() >= ms)
            loop.quit();
    });
    poll.start(kPaintEveryMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return worker.isDone();
}

// The user's answer; a question that fails (no dialogs left) gives the call up, since
// the call on the worker must be waited for whatever happens.
bool waitLonger(const ServerCalls::Bound &bound)
{
    try {
        return bound.waitLonger && bound.waitLonger();
    } catch (...) {
        return false;
    }
}

} // namespace

namespace ServerCalls {

void install(const Bound &bound)
{
    State &s = state();
    s.bound = bound;
    if (s.running)
        return; // from a call on the worker (a connection made again): same thread as before
    s.owner = std::this_thread::get_id();
    if (!s.worker)
        s.worker = std::make_unique<Worker>();
    s.installed = true;
}

void setWaitingDisplay(std::function<void(bool)> display)
{
    state().display = std::move(display);
}

void uninstall()
{
    State &s = state();
    if (s.running)
        return; // the call under way finishes under its bound
    s.installed = false;
    s.worker.reset();
}

bool isInstalled()
{
    return state().installed;
}

bool handsOff()
{
    const State &s = state();
    return s.installed && g_direct == 0 && std::this_thread::get_id() == s.owner;
}

Direct::Direct()
{
    ++g_direct;
}

Direct::~Direct()
{
    --g_direct;
}

bool isWaiting()
{
    return state().waiting;
}

void run(const std::function<void()> &call)
{
    State &s = state();
    // A call made while one waits (from something the painting let run) would queue
    // behind the stalled one: it fails at once instead.
    if (s.running)
        throw ConnectionLostError(QStringLiteral("Il server dell'archivio non risponde…"));
    Worker &worker = *s.worker;
    s.running = true;
    // Whatever leaves this function (the question itself may throw) ends the wait.
    struct Ending
    {
        State &s;
        ~Ending()
        {
            if (s.waiting && s.display)
                s.display(false);
            s.waiting = false;
            s.running = false;
        }
    } ending{s};
    worker.post(&call);
    if (!worker.waitDone(kQuietWait)) {
        s.waiting = true;
        if (s.display)
            s.display(true);
        long waited = std::chrono::duration_cast<std::chrono::milliseconds>(kQuietWait).count();
        bool abandoned = false;
        while (!worker.isDone()) {
            if (!paintWhileWaiting(worker, std::max(0L, s.bound.limitMs - waited))) {
                waited = 0;
                if (worker.isDone() || waitLonger(s.bound))
                    continue;
                if (worker.isDone())
                    break; // it answered while the question was up
                abandoned = true;
                if (s.bound.abandon)
                    s.bound.abandon();
                // The closed connection makes the call return at once; a call that
                // cannot be cut short (a new attachment) ends within its own time-out,
                // the windows painted meanwhile.
                while (!worker.isDone())
                    paintWhileWaiting(worker, kPaintEveryMs * 10);
            }
        }
        // A call that went through although it was given up (its answer was on its
        // way) stands: what it wrote is written, once.
        if (abandoned && worker.take())
            throw ConnectionLostError(abandonedText());
        if (abandoned)
            return;
    }
    if (const std::exception_ptr failure = worker.take())
        std::rethrow_exception(failure);
}

QString stalledQuestion(long limitMs)
{
    return QStringLiteral("Il server dell'archivio non risponde…\n\nNessuna risposta da %1 "
                          "secondi. Attendere ancora? Con \"No\" l'operazione viene "
                          "abbandonata: quanto scritto resta nella finestra.")
        .arg(double(limitMs) / 1000);
}

QString abandonedText()
{
    return QStringLiteral("Il server dell'archivio non risponde: l'operazione è stata "
                          "abbandonata e non è stata registrata. Quando il server risponde di "
                          "nuovo, ripeterla: il programma si ricollega all'archivio.");
}

} // namespace ServerCalls
