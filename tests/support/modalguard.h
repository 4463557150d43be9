#pragma once

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Keeps a failing window test from hanging. A failed check inside a step meant to
// close a modal window leaves that window open, and the test would wait in its modal
// loop until the run's time-out. The guard closes every modal window shortly after a
// failure and at the end of each test, and fails a test still running after its
// watchdog time (TACCURO_TEST_WATCHDOG_S seconds, 30 unless set), closing its windows
// so that it returns. A test whose main thread is blocked (in a system call, say)
// runs no timer at all: a thread of the guard then ends the program, failed, a few
// seconds after the watchdog time, instead of leaving it to the run's time-out.
class ModalGuard final : public ::testing::EmptyTestEventListener
{
public:
    ModalGuard();
    ~ModalGuard() override;

    // Hides every modal window, the innermost first: a hidden dialog leaves its exec()
    // without asking anything. Returns how many were closed.
    static int closeModalWindows();

    void OnTestStart(const ::testing::TestInfo &test) override;
    void OnTestPartResult(const ::testing::TestPartResult &result) override;
    void OnTestEnd(const ::testing::TestInfo &test) override;

private:
    void watchBlockedTests();

    int m_watchdogMs;
    QTimer m_watchdog;
    QTimer m_afterFailure;

    // The thread that outlives a blocked main thread, and what it watches.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_running; // the test under way; empty between tests
    std::chrono::steady_clock::time_point m_deadline;
    bool m_stop = false;
    std::thread m_thread;
};
