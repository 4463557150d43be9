#include "store/tdm.h"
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
    // As the program shows errors: through the data module's dialogs, which the tests
    // script.
    GuardedApplication::setErrorDisplay([](const QString &text) {
        if (DM)
            DM->showError(text);
    });
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ModalGuard);
    return RUN_ALL_TESTS();
}
