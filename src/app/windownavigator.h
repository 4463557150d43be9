#pragma once

#include "forms/navigator.h"

class Session;

// The program's navigator: builds the window of each screen over its parent and
// shows it modally. Every window that opens another goes through here.
class WindowNavigator final : public Navigator
{
public:
    explicit WindowNavigator(Session &session) : m_session(session) {}
    QVariant open(Screen screen, QWidget *parent, const QVariant &argument) override;

private:
    Session &m_session;
};
