#pragma once

#include <QTimer>

#include <gtest/gtest.h>

// Keeps a failing window test from hanging. A failed check inside a step meant to
// close a modal window leaves that window open, and the test would wait in its modal
// loop until the run's time-out. The guard closes every modal window shortly after a
// failure and at the end of each test, and fails a test still running after its
// watchdog time (TACCURO_TEST_WATCHDOG_S seconds, 30 unless set), closing its windows
// so that it returns.
class ModalGuard final : public ::testing::EmptyTestEventListener
{
public:
    ModalGuard();

    // Hides every modal window, the innermost first: a hidden dialog leaves its exec()
    // without asking anything. Returns how many were closed.
    static int closeModalWindows();

    void OnTestStart(const ::testing::TestInfo &test) override;
    void OnTestPartResult(const ::testing::TestPartResult &result) override;
    void OnTestEnd(const ::testing::TestInfo &test) override;

private:
    int m_watchdogMs;
    QTimer m_watchdog;
    QTimer m_afterFailure;
};
