#pragma once

#include <QApplication>

#include <functional>

// A QApplication whose event handlers may throw: an error that escapes one is shown
// in a message box with its own text (the display the program sets), and the program goes on. Every
// line edit it shows takes no control characters (widgets/singleline.h). It also
// gives the C library a UTF-8 character type when the environment names none, for
// the engine's sake (archive paths).
class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Shows an error the same way, for code that catches at a handler's edge.
    static void reportError(const QString &text);
    // Where errors are shown (the program's message box, through the data module);
    // until one is set, they go to the log.
    static void setErrorDisplay(std::function<void(const QString &)> display);
};
