#pragma once

#include "forms/navigator.h"

#include <QList>

#include <functional>
#include <type_traits>

// Stands in for the program's navigator while it lives: records every screen asked
// for and, when given, acts in the opened window's place; an action that returns a
// QVariant hands it back as the window would (the operation picked).
class RecordingNavigator final : public Navigator
{
public:
    using Action = std::function<QVariant(Screen, QWidget *parent, const QVariant &argument)>;

    RecordingNavigator() : m_previous(Navigator::install(this)) {}
    template <typename F>
    explicit RecordingNavigator(F action) : m_previous(Navigator::install(this))
    {
        if constexpr (std::is_void_v<std::invoke_result_t<F, Screen, QWidget *, const QVariant &>>)
            m_action = [action](Screen s, QWidget *p, const QVariant &a) {
                action(s, p, a);
                return QVariant();
            };
        else
            m_action = std::move(action);
    }
    ~RecordingNavigator() override { Navigator::install(m_previous); }
    RecordingNavigator(const RecordingNavigator &) = delete;
    RecordingNavigator &operator=(const RecordingNavigator &) = delete;

    QVariant open(Screen screen, QWidget *parent, const QVariant &argument) override
    {
        opened << screen;
        parents << parent;
        arguments << argument;
        return m_action ? m_action(screen, parent, argument) : QVariant();
    }

    QList<Screen> opened;
    QList<QWidget *> parents;
    QVariantList arguments;

private:
    Action m_action;
    Navigator *m_previous;
};
