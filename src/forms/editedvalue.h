#pragma once

#include <QVariant>

#include <optional>

// The value an editor of a value (EditorWindow) works on: as given or reloaded, as
// the archive held it when it was read (what the writer checks a change against, so
// that another user's change since is refused, never saved over), and as the last
// save stored it. A value with ID 0 is a new one, read from nowhere.
template <class Value> class EditedValue
{
public:
    explicit EditedValue(const Value &given) : m_value(given)
    {
        if (given.id != 0)
            m_read = given;
    }

    const Value &value() const { return m_value; }
    int id() const { return m_value.id; }
    const std::optional<Value> &asRead() const { return m_read; }
    const std::optional<Value> &saved() const { return m_saved; }
    QVariant savedId() const { return m_saved ? QVariant(m_saved->id) : QVariant(); }

    // A new value's fields as the editor starts it.
    void propose(const Value &value) { m_value = value; }
    // The save stood: what was stored is what the editor edits from now on.
    void stored(const Value &value)
    {
        m_saved = value;
        m_value = value;
        m_read = value;
    }
    // The value as the archive holds it now (another user saved it meanwhile); false,
    // with nothing changed, when it is gone.
    bool reload(const std::optional<Value> &now)
    {
        if (!now)
            return false;
        m_value = *now;
        m_read = now;
        return true;
    }

private:
    Value m_value;
    std::optional<Value> m_read;
    std::optional<Value> m_saved;
};
