#include <QCoreApplication>

#include <gtest/gtest.h>

// Tests below the windows need an event loop but no widgets.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
