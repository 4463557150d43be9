#pragma once

#include "forms/navigator.h"

#include <QList>

#include <functional>

// Stands in for the program's navigator while it lives: records every screen asked
// for and, when given, acts in the opened window's place.
class RecordingNavigator final : public Navigator
{
public:
    using Action = std::function<void(Screen, QWidget *parent, const QVariant &argument)>;

    explicit RecordingNavigator(Action action = {})
        : m_action(std::move(action)), m_previous(Navigator::install(this))
    {
    }
    ~RecordingNavigator() override { Navigator::install(m_previous); }
    RecordingNavigator(const RecordingNavigator &) = delete;
    RecordingNavigator &operator=(const RecordingNavigator &) = delete;

    void open(Screen screen, QWidget *parent, const QVariant &argument) override
    {
        opened << screen;
        parents << parent;
        arguments << argument;
        if (m_action)
            m_action(screen, parent, argument);
    }

    QList<Screen> opened;
    QList<QWidget *> parents;
    QVariantList arguments;

private:
    Action m_action;
    Navigator *m_previous;
};
