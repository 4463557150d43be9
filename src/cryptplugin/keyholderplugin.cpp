/*
 * Keeps the callback last passed to keyCallback and returns it from keyHandle, null if there is
 * none, while a reference count starting at one decides when the object deletes itself.
 */
#include "cryptplugin/keyholderplugin.h"

using namespace Firebird;

void KeyHolderPlugin::addRef()
{
    ++m_refs;
}

int KeyHolderPlugin::release()
{
    if (--m_refs == 0) {
        delete this;
        return 0;
    }
    return 1;
}

int KeyHolderPlugin::keyCallback(CheckStatusWrapper *status, ICryptKeyCallback *callback)
{
    m_callback = callback;
    return callback ? 1 : 0;
}

ICryptKeyCallback *KeyHolderPlugin::keyHandle(CheckStatusWrapper *status, const char *keyName)
{
    // The program's callback takes the key name as its question.
    return m_callback;
}
