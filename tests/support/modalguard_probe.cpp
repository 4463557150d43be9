#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

// Window tests that go wrong, for check_modalguard.sh: each must end soon, failed,
// rather than wait in its modal loop. Not part of the suite.

// A failed check in the step that was to close the window.
TEST(ModalGuardProbe, FailsInsideTheStepThatClosesTheWindow)
{
    QDialog window;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(false) << "a failed check before the window is closed";
        window.accept();
    });
    window.exec();
}

// A failure that leaves a nested message box up over an editor-like window.
TEST(ModalGuardProbe, FailsWithTwoWindowsOpen)
{
    QDialog window;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] { ADD_FAILURE() << "wrong question asked"; });
        QMessageBox::question(&window, "Domanda", "Salvare?");
    });
    window.exec();
}

// No failure at all, but a window nobody closes: the watchdog ends it.
TEST(ModalGuardProbe, NeverClosesItsWindow)
{
    QDialog window;
    window.exec();
}

// After all that, a sound test still runs and passes.
TEST(ModalGuardProbe, ZzzASoundTestAfterwards)
{
    QDialog window;
    QTimer::singleShot(0, &window, &QDialog::accept);
    EXPECT_EQ(window.exec(), QDialog::Accepted);
}

// A main thread blocked in a system call runs no timer: the guard's thread must end
// the program within seconds. Run on its own (it ends the program).
TEST(ModalGuardProbeBlocked, BlocksItsMainThreadInASystemCall)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    char c;
    (void)::read(fds[0], &c, 1); // nobody ever writes
}
