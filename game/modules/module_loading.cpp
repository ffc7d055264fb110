/*
 * Finds the libraries of one kind, binds their exports and prints the outcome, all driven by the
 * ModuleKind passed in. A host's constructor calls ScanModuleFolder, which hands each file name
 * back to that host; the host's load then goes through ModuleFilePath and LoadModuleExports. No
 * state is kept here: the library handle and the entries go into the caller's storage.
 */
#include "game/modules/module_loading.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/bot/utilities.h"
#include "platform/os/files.h"

namespace {

// The longest line: the kind's name, the longest export name and a full path.
constexpr int kLineChars = kModulePathChars + 128;

// The format needs three %s when detail is given and two when it is null. Text too long for the
// buffer is cut.
void PrintLine(const char* format, const char* kindName, const char* detail, const char* path) {
    char line[kLineChars + 1];
    if (detail)
        std::snprintf(line, sizeof line, format, kindName, detail, path);
    else
        std::snprintf(line, sizeof line, format, kindName, path);
    PrintToAll(line);
}

}  // namespace

void ScanModuleFolder(const ModuleKind& kind, void (*loadModule)(void* host, const char* fileName),
                      void* host) {
    char folder[kModulePathChars + 1];
    if (!MakeModPath(folder, kind.pszFolder)) return;
    std::string searched = folder;
    while (searched.size() > 1 && searched.back() == '/') searched.pop_back();
    // The search runs once, before any module's load-time code could change the folder.
    const std::vector<std::string> names = trevik::os::FindFiles(searched, "*.so");
    for (const std::string& name : names) loadModule(host, name.c_str());
}

bool ModuleFilePath(const ModuleKind& kind, const char* fileName, char (&path)[kModulePathChars + 1]) {
    char relative[kModulePathChars + 1];
    const int n = std::snprintf(relative, sizeof relative, "%s%s", kind.pszFolder, fileName);
    // snprintf returns the length it wanted to write, so more than 999 means the text was cut.
    // MakeModPath then checks again with its 7-character prefix, which leaves 992 characters for
    // folder and file name.
    if (n < 0 || n > kModulePathChars) {
        path[0] = '\0';
        return false;
    }
    return MakeModPath(path, relative);
}

bool LoadModuleExports(const ModuleKind& kind, const char* path, trevik::os::LibraryHandle* library,
                       void** entries) {
    *library = trevik::os::LoadLibrary(path);
    if (!*library) {
        PrintModuleNotLoaded(kind, path);
        return false;
    }
    for (int i = 0; i < kind.cExports; ++i) {
        entries[i] = trevik::os::FindSymbol(*library, kind.rgpszExports[i]);
        // Entries before the missing one stay filled, so a caller has to go by the answer and not
        // by the array.
        if (!entries[i]) {
            PrintLine("%s: Error loading function %s() in module \"%s\"\n", kind.pszName,
                      kind.rgpszExports[i], path);
            return false;
        }
    }
    return true;
}

void PrintModuleLoaded(const ModuleKind& kind, const char* path) {
    PrintLine("%s: Loaded module \"%s\"\n", kind.pszName, nullptr, path);
}

void PrintModuleNotLoaded(const ModuleKind& kind, const char* path) {
    PrintLine("%s: Error loading module \"%s\"\n", kind.pszName, nullptr, path);
}
