#pragma once

#include "support/printers.h"

#include "forms/editorwindow.h"
#include "forms/texteditorwindow.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <type_traits>
#include <utility>

// The user's hands on the program's windows: showing them, finding their parts,
// clicking and pressing keys, and acting inside the modal windows that a step opens
// with exec(). Every wait is bounded, and a modal window left up is closed so that
// the step blocked in it returns and the test never hangs.

// How long a window may take to come up.
constexpr int kWindowTimeoutMs = 5000;

// Shows the window and waits until the window system has it on the screen.
[[nodiscard]] inline bool showExposed(QWidget *window)
{
    window->show();
    return QTest::qWaitForWindowExposed(window);
}

// Shows the window and waits until it is the active one: short-cuts (F10, Escape,
// Alt letters) reach only the active window.
[[nodiscard]] inline bool showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// A new window made from `args`, shown and on the screen; the test fails where it
// does not come up.
template <class Window, class... Args> std::unique_ptr<Window> shownWindow(Args &&...args)
{
    auto window = std::make_unique<Window>(std::forward<Args>(args)...);
    EXPECT_TRUE(showExposed(window.get()));
    return window;
}

// The application learns a little after the window system that a window is active.
inline bool waitActive(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitFor([window] { return window->isActiveWindow(); }, 2000);
}

// The part of `window` named `name`; the test fails where there is none.
template <class T> T *child(const QWidget &window, const char *name)
{
    T *w = window.findChild<T *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name << " in " << window.windowTitle().toStdString();
    return w;
}

// The texts of a column of the model, top to bottom, as a grid shows them.
inline QStringList columnTexts(const QAbstractItemModel *model, int column = 0)
{
    QStringList texts;
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->data(model->index(r, column)).toString();
    return texts;
}

// The button of `window` that shows `caption`, as the user reads it.
inline QAbstractButton *buttonCaptioned(const QWidget &window, const QString &caption)
{
    for (QAbstractButton *b : window.findChildren<QAbstractButton *>())
        if (b->text() == caption && b->isVisible())
            return b;
    ADD_FAILURE() << "no button \"" << caption.toStdString() << "\" in \""
                  << window.windowTitle().toStdString() << '"';
    return nullptr;
}

// A click of the mouse at a point of the widget, in its middle unless told.
inline void click(QWidget *widget, QPoint at = {})
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier,
                      at.isNull() ? widget->rect().center() : at);
}

inline void clickButton(const QWidget &window, const QString &caption)
{
    click(buttonCaptioned(window, caption));
}

// A key as the user presses it: to whatever has the focus in the window.
inline void press(QWidget &window, Qt::Key key)
{
    QWidget *target = window.focusWidget() ? window.focusWidget() : &window;
    QTest::keyClick(target, key);
}

// Takes a modal window down so that the step blocked in its exec() returns.
inline void forceClose(QWidget *window)
{
    if (!window)
        return;
    if (auto *editor = qobject_cast<EditorWindow *>(window)) {
        editor->setClean(true); // no "Salvare prima di uscire?" in the way
        editor->BAnnullaClick();
    } else if (auto *dialog = qobject_cast<QDialog *>(window)) {
        dialog->reject();
    } else {
        window->hide();
    }
}

// Performs `step`, which opens the modal window titled `title`, and runs `act` on
// that window once it is up and active. The action must leave the window closed.
// Bounded: a window that does not come up within a few seconds fails the test, and
// whatever modal window then blocks the step is closed so the test never hangs; a
// window the action leaves open fails the test too and is closed.
inline void throughWindow(const QString &title, const std::function<void()> &step,
                          const std::function<void(QWidget &)> &act)
{
    bool stepRunning = true;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *up = QApplication::activeModalWidget();
        if (up && up->isVisible() && up->windowTitle() == title) {
            poll.stop();
            QPointer<QWidget> alive(up);
            EXPECT_TRUE(QTest::qWaitForWindowActive(up)) << title.toStdString();
            act(*up);
            if (alive && alive->isVisible()) {
                ADD_FAILURE() << "the window \"" << title.toStdString() << "\" was left open";
                forceClose(alive);
            }
            return;
        }
        if (clock.elapsed() < kWindowTimeoutMs)
            return;
        poll.stop();
        ADD_FAILURE() << "no window \"" << title.toStdString() << "\" within " << kWindowTimeoutMs
                      << " ms; up instead: "
                      << (up ? '"' + up->windowTitle().toStdString() + '"' : "nothing");
        if (stepRunning)
            forceClose(up);
    });
    poll.start();
    step();
    stepRunning = false;
    // A step may also open its window a moment after it returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !poll.isActive(); }, kWindowTimeoutMs + 1000));
}

// Acts on the editor that the next step opens, once it is up (a button pressed by
// its Alt letter opens it a moment later): a text editor unless the editor's class is
// named, onEditor<TFScadenze>(...). Should the action leave it open, the test fails
// and the editor is closed so the step returns; should another modal window come up
// instead, the test fails and that window is closed.
template <class Editor = TextEditorWindow>
void onEditor(std::function<void(std::type_identity_t<Editor> &)> act, int triesLeft = 200)
{
    QTimer::singleShot(triesLeft == 200 ? 0 : 10, qApp, [act = std::move(act), triesLeft] {
        auto *editor = qobject_cast<Editor *>(QApplication::activeModalWidget());
        if (!editor) {
            if (triesLeft > 0) {
                onEditor<Editor>(act, triesLeft - 1);
            } else {
                ADD_FAILURE() << "no editor window opened";
                // Whatever came up instead blocks the step: take it down.
                forceClose(QApplication::activeModalWidget());
            }
            return;
        }
        QPointer<Editor> alive(editor);
        EXPECT_TRUE(waitActive(editor));
        act(*editor);
        if (alive && alive->isVisible()) {
            ADD_FAILURE() << "the editor window was left open";
            forceClose(alive);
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
