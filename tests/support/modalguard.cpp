#include "support/modalguard.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include <cstdlib>
#include <iostream>

namespace {

constexpr int kDefaultWatchdogSeconds = 30;
// Time left to the test's own handling of a failure before its windows are closed.
constexpr int kAfterFailureMs = 300;
// How long after the watchdog time a test whose timers did not run is taken for
// blocked.
constexpr int kBlockedGraceSeconds = 5;

} // namespace

ModalGuard::ModalGuard()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("TACCURO_TEST_WATCHDOG_S", &ok);
    m_watchdogMs = (ok && seconds > 0 ? seconds : kDefaultWatchdogSeconds) * 1000;
    m_watchdog.setSingleShot(true);
    QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
        ADD_FAILURE() << "the test ran for more than " << m_watchdogMs / 1000
                      << " s: its modal windows are closed";
        closeModalWindows();
        // Closing may have opened the next window: keep closing while the test runs.
        m_watchdog.start(1000);
    });
    m_afterFailure.setSingleShot(true);
    m_afterFailure.setInterval(kAfterFailureMs);
    QObject::connect(&m_afterFailure, &QTimer::timeout, [] {
        if (const int closed = closeModalWindows())
            std::cerr << "[ModalGuard] closed " << closed << " modal window(s) after a failure\n";
    });
    m_thread = std::thread([this] { watchBlockedTests(); });
}

ModalGuard::~ModalGuard()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ModalGuard::watchBlockedTests()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        if (m_running.empty()) {
            m_changed.wait(lock);
            continue;
        }
        const std::string test = m_running;
        if (m_changed.wait_until(lock, m_deadline) != std::cv_status::timeout ||
            m_running != test || m_stop)
            continue; // the test ended, or another began
        // Nothing of the main thread can run: say which test, and end the program.
        std::cerr << "[ModalGuard] " << test << " blocked its main thread for more than "
                  << m_watchdogMs / 1000 + kBlockedGraceSeconds << " s: the run ends here\n"
                  << "[  FAILED  ] " << test << std::endl;
        std::_Exit(1);
    }
}

int ModalGuard::closeModalWindows()
{
    int closed = 0;
    // Bounded: a window that will not hide must not hold the guard itself.
    for (int i = 0; i < 50; ++i) {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            break;
        w->hide();
        ++closed;
    }
    return closed;
}

void ModalGuard::OnTestStart(const ::testing::TestInfo &test)
{
    m_watchdog.start(m_watchdogMs);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_running = std::string(test.test_suite_name()) + "." + test.name();
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_watchdogMs) +
                     std::chrono::seconds(kBlockedGraceSeconds);
    }
    m_changed.notify_all();
}

void ModalGuard::OnTestPartResult(const ::testing::TestPartResult &result)
{
    // Windows live on the main thread; a check failing on another one has none open.
    if (result.failed() && QThread::currentThread() == qApp->thread() && !m_afterFailure.isActive())
        m_afterFailure.start();
}

void ModalGuard::OnTestEnd(const ::testing::TestInfo &test)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_running.clear();
    }
    m_changed.notify_all();
    m_watchdog.stop();
    m_afterFailure.stop();
    if (const int left = closeModalWindows())
        std::cerr << "[ModalGuard] " << test.name() << " left " << left
                  << " modal window(s) open\n";
}
