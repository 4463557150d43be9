#pragma once

#include "support/printers.h"

#include "forms/texteditorwindow.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable texts in the failure messages.
// The user's hands on the editor windows, which the list windows run with exec():
// the action runs inside the editor's modal loop, on the window that is up.

// Short-cuts (F10, Escape, Alt letters) reach only the active window, which the
// application learns of a little after the window system.
inline bool waitActive(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitFor([window] { return window->isActiveWindow(); }, 2000);
}

// Acts on the editor that the next step opens, once it is up (a button pressed by
// its Alt letter opens it a moment later). Should the action leave it open, the test
// fails and the editor is closed so the step returns.
inline void onEditor(std::function<void(TextEditorWindow &)> act, int triesLeft = 200)
{
    QTimer::singleShot(triesLeft == 200 ? 0 : 10, qApp, [act = std::move(act), triesLeft] {
        auto *editor = qobject_cast<TextEditorWindow *>(QApplication::activeModalWidget());
        if (!editor) {
            if (triesLeft > 0)
                onEditor(act, triesLeft - 1);
            else
                ADD_FAILURE() << "no editor window opened";
            return;
        }
        QPointer<TextEditorWindow> alive(editor);
        EXPECT_TRUE(waitActive(editor));
        act(*editor);
        if (alive && alive->isVisible()) {
            ADD_FAILURE() << "the editor window was left open";
            alive->setClean(true);
            alive->BAnnullaClick();
        }
    });
}

// True when the step opened a modal window (which is then closed again).
inline bool opensWindow(const std::function<void()> &step)
{
    bool opened = false;
    QTimer::singleShot(0, qApp, [&opened] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        opened = true;
        if (auto *editor = qobject_cast<EditorWindow *>(w)) {
            editor->setClean(true);
            editor->BAnnullaClick();
        } else {
            w->hide();
        }
    });
    step();
    QCoreApplication::processEvents(); // runs the check when no modal loop did
    return opened;
}
