#pragma once

// What a plug-in library exports, for plug-in authors. A plug-in is a shared
// library ("name.so") in the machine-wide plug-ins folder; the player finds
// these three functions by their plain C names, so declare them through this
// header (and build with -fvisibility=hidden if you like: the macro exports
// them anyway).
//
//   SNV_PluginInfo   fill the empty description record (name, description,
//                    version text in the further text, pictures); answer 0 to
//                    be listed, anything else to stay out of the list. Called
//                    once per start on a load of its own, which is unloaded
//                    right after: keep nothing from it.
//   SNV_PluginInit   start: answer 0 when started. The core object outlives
//                    the plug-in; reach the services through GetService (ids in
//                    api/InterfaceIds.h). Action groups registered here become
//                    the plug-in's menu entries; its action 5002, when present,
//                    opens its settings.
//   SNV_PluginClose  optional; called once before the library is unloaded at
//                    the end of the program. Unsubscribe and release here.
//
// Plug-ins run inside the player: an exception they let out counts as a
// failure, a crash in their code ends the program.
#include "api/ICore.h"
#include "api/IPlugin.h"

#define SONVIA_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

SONVIA_PLUGIN_EXPORT int SNV_PluginInfo(Sonvia::API::IPlugin* info);
SONVIA_PLUGIN_EXPORT int SNV_PluginInit(Sonvia::API::ICore* core);
SONVIA_PLUGIN_EXPORT void SNV_PluginClose();

namespace Sonvia::API {

using PluginInfoFunction = int (*)(IPlugin* info);
using PluginInitFunction = int (*)(ICore* core);
using PluginCloseFunction = void (*)();

// The names the player looks up.
constexpr const char* PluginInfoExport = "SNV_PluginInfo";
constexpr const char* PluginInitExport = "SNV_PluginInit";
constexpr const char* PluginCloseExport = "SNV_PluginClose";

}  // namespace Sonvia::API
