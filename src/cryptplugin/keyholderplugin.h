#pragma once

#include <firebird/Interface.h>

#include <atomic>

// The key holder plugin: passes the engine's request for a key on to the program that
// attached, through the crypt callback the program gave the provider. The program
// answers a key name with the key it derives from the password the user typed; this
// plugin keeps no key of its own, and an attachment without a callback gets none.
class KeyHolderPlugin final
    : public Firebird::IKeyHolderPluginImpl<KeyHolderPlugin, Firebird::CheckStatusWrapper>
{
public:
    KeyHolderPlugin() = default;

    void addRef();
    int release();
    void setOwner(Firebird::IReferenceCounted *owner) { m_owner = owner; }
    Firebird::IReferenceCounted *getOwner() { return m_owner; }

    int keyCallback(Firebird::CheckStatusWrapper *status, Firebird::ICryptKeyCallback *callback);
    Firebird::ICryptKeyCallback *keyHandle(Firebird::CheckStatusWrapper *status,
                                           const char *keyName);
    // Every attachment brings its own key: one that knows the password does not open
    // the archive for another that does not.
    FB_BOOLEAN useOnlyOwnKeys(Firebird::CheckStatusWrapper *status) { return FB_TRUE; }
    Firebird::ICryptKeyCallback *chainHandle(Firebird::CheckStatusWrapper *status)
    {
        return m_callback;
    }

private:
    std::atomic<int> m_refs{1};
    Firebird::IReferenceCounted *m_owner = nullptr;
    Firebird::ICryptKeyCallback *m_callback = nullptr;
};
