// What the four module hosts share: the folder scan and the binding of a module's exports,
// with the lines that report each library found.
#pragma once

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
