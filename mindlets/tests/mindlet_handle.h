// A Mindlet loaded the way the game library loads one: the platform loader, then the fourteen
// exports bound by name through the types of abi/mindlet.h.
#pragma once

#include <dlfcn.h>

#include <string>

#include "abi/mindlet.h"
#include "platform/os/library.h"

struct BoundMindlet {
    trevik::os::LibraryHandle library = nullptr;
    void* exports[kMindletExportCount] = {};

    bool Load(const std::string& path) {
        library = trevik::os::LoadLibrary(path);
        if (!library) return false;
        for (int i = 0; i < kMindletExportCount; ++i)
            exports[i] = trevik::os::FindSymbol(library, kMindletExportNames[i]);
        return true;
    }
    void Release() {
        if (library) trevik::os::FreeLibrary(library);
        library = nullptr;
    }
    bool HasAllExports() const {
        for (void* entry : exports)
            if (!entry) return false;
        return true;
    }

    int Create() const { return reinterpret_cast<MindletCreateFn>(exports[kMindletCreate])(); }
    void Remove(int slot) const {
        reinterpret_cast<MindletRemoveFn>(exports[kMindletRemove])(slot);
    }
    void Think(int slot, int now) const {
        reinterpret_cast<MindletThinkFn>(exports[kMindletThink])(slot, now);
    }

    static bool IsBoolGetter(int index) {
        return index == kMindletGetShoot || index == kMindletGetJump || index == kMindletGetDuck ||
               index == kMindletGetSecondShoot || index == kMindletGetReload ||
               index == kMindletGetUse;
    }
    // Any of the eleven getters, the way the host reads it.
    int Get(int index, int slot) const {
        if (IsBoolGetter(index)) return reinterpret_cast<MindletGetBoolFn>(exports[index])(slot);
        return reinterpret_cast<MindletGetIntFn>(exports[index])(slot);
    }
};

// True while the library at `path` is mapped into the process.
inline bool IsMapped(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}
