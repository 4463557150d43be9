#pragma once

#include <QApplication>

// The program's QApplication: an error that escapes an event handler is shown in a
// message box with its own text, and the program goes on.
class TaccuroApplication final : public QApplication
{
    Q_OBJECT
public:
    TaccuroApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Shows an error the same way, for code that catches at a handler's edge.
    static void reportError(const QString &text);
};
