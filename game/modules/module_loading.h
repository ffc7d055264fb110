// What the four module hosts share: the folder scan, the binding of a module's exports and the
// keeping of the modules that load, with the lines that report each library found.
#pragma once

#include <vector>

#include "platform/os/library.h"

// One kind of module: its name in the report lines ("VoskStat"), its folder under the mod
// folder ("dlls/VoskStat/") and the exports every module of the kind must have, in binding
// order.
struct ModuleKind {
    const char* pszName;
    const char* pszFolder;
    const char* const* rgpszExports;
    int cExports;
};

// Paths of module files hold at most this many characters.
inline constexpr int kModulePathChars = 999;

// Calls loadModule with the bare name of each "*.so" file of the kind's folder, in name order.
// A missing or empty folder calls it for nothing and prints nothing.
void ScanModuleFolder(const ModuleKind& kind, void (*loadModule)(void* host, const char* fileName),
                      void* host);

// The kind's folder path of one file; false (and an empty path) when it would be too long.
bool ModuleFilePath(const ModuleKind& kind, const char* fileName, char (&path)[kModulePathChars + 1]);

// Loads the library at path and looks the kind's exports up, in order, into entries (one per
// export). Prints the not-loaded line, or the missing-export line of the first export that is
// missing (the later ones are not looked up), and answers false then. A library that loaded
// stays loaded whatever the answer: modules are never unloaded.
bool LoadModuleExports(const ModuleKind& kind, const char* path, trevik::os::LibraryHandle* library,
                       void** entries);

// The kind's report lines, through the channel every report of the framework takes.
void PrintModuleLoaded(const ModuleKind& kind, const char* path);
void PrintModuleNotLoaded(const ModuleKind& kind, const char* path);

// A host's load of one file of its kind's folder: a new Module loads it and is kept, with the
// loaded line, or is dropped again with the not-loaded line.
template <class Module>
void LoadModuleFile(const ModuleKind& kind, const char* fileName, std::vector<Module*>& modules) {
    char path[kModulePathChars + 1];
    ModuleFilePath(kind, fileName, path);
    auto* module = new Module;
    if (!module->Load(path)) {
        PrintModuleNotLoaded(kind, path);
        delete module;
        return;
    }
    modules.push_back(module);
    PrintModuleLoaded(kind, path);
}
