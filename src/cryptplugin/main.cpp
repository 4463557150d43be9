// The plugin module's entry point: the engine loads the library named in plugins.conf
// and calls firebird_plugin(), which registers the two plugins' factories.
#include "crypto/archivekey.h"
#include "cryptplugin/keyholderplugin.h"
#include "cryptplugin/pagecipherplugin.h"

#include <firebird/Interface.h>

#include <new>

using namespace Firebird;

namespace {

template <typename Plugin>
class Factory final : public IPluginFactoryImpl<Factory<Plugin>, CheckStatusWrapper>
{
public:
    IPluginBase *createPlugin(CheckStatusWrapper *status, IPluginConfig *config)
    {
        try {
            return new Plugin; // born with the engine's one reference
        } catch (...) {
            const ISC_STATUS vector[] = {isc_arg_gds, isc_virmemexh, isc_arg_end};
            status->setErrors(vector);
            return nullptr;
        }
    }
};

class Module final : public IPluginModuleImpl<Module, CheckStatusWrapper>
{
public:
    void doClean() {}
    void threadDetach() {}
};

// The engine calls the module and the factories until it shuts down, which at the
// program's exit may come after this library's static objects are destroyed: they are
// made once in the library's own storage and never destroyed.
template <typename T> T &undying()
{
    alignas(T) static unsigned char storage[sizeof(T)];
    static T *object = new (storage) T;
    return *object;
}

Factory<PageCipherPlugin> &g_cipherFactory = undying<Factory<PageCipherPlugin>>();
Factory<KeyHolderPlugin> &g_keyHolderFactory = undying<Factory<KeyHolderPlugin>>();
Module &g_module = undying<Module>();

} // namespace

extern "C" __attribute__((visibility("default"))) void FB_PLUGIN_ENTRY_POINT(IMaster *master)
{
    IPluginManager *plugins = master->getPluginManager();
    plugins->registerModule(&g_module);
    plugins->registerPluginFactory(IPluginManager::TYPE_DB_CRYPT, ArchiveKey::kCipherPlugin,
                                   &g_cipherFactory);
    plugins->registerPluginFactory(IPluginManager::TYPE_KEY_HOLDER, ArchiveKey::kKeyHolderPlugin,
                                   &g_keyHolderFactory);
}
