#pragma once

#include <QString>

// The engine's configuration for this process: a folder of our own, named to the
// engine as its root (FIREBIRD), whose firebird.conf and plugins.conf include the
// system's and add the plugin module of encrypted archives. Everything else of the
// root (messages, character sets, plugins) links to the system's. Nothing of the
// system changes and no root is needed; without the module the environment stays as
// it was and only encrypted archives cannot be opened.
namespace EngineConfig {

// Before the first attachment; later calls do nothing.
void install();
// Whether the plugin module was found and announced to the engine.
bool cryptPluginAvailable();
// The module's path, or empty when none was found.
QString cryptPluginPath();

} // namespace EngineConfig
