#include "support/modalguard.h"
#include "widgets/guardedapplication.h"

#include <gtest/gtest.h>

// Widgets need one application object for the whole test program; the guard keeps a
// failing test from waiting on a modal window it left open.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ModalGuard);
    return RUN_ALL_TESTS();
}
