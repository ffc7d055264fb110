#include "platform/os/library.h"

#include <dlfcn.h>

#include <map>

namespace trevik::os {
namespace {

using AttachFn = int (*)();
using DetachFn = void (*)();

// One entry per module this loader has mapped; we keep exactly one dlopen reference each.
struct Module {
  int loads = 0;
};

std::map<void*, Module> modules;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

std::string DlError() {
  const char* text = dlerror();
  return text ? text : "unknown loader error";
}

}  // namespace

LibraryHandle LoadLibrary(const std::string& path, std::string* error) {
  if (path.empty()) {
    SetError(error, "no library path given");
    return nullptr;
  }
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    SetError(error, DlError());
    return nullptr;
  }
  auto it = modules.find(handle);
  if (it != modules.end()) {
    // Already ours: the count is kept here, not in the dynamic loader.
    ++it->second.loads;
    dlclose(handle);
    return handle;
  }
  // Entered before attach runs so that an attach which loads its own file again finds it.
  modules[handle].loads = 1;
  if (auto attach = reinterpret_cast<AttachFn>(dlsym(handle, "LibraryAttach"))) {
    if (attach() == 0) {
      it = modules.find(handle);
      if (it != modules.end() && --it->second.loads <= 0) {
        modules.erase(it);
        dlclose(handle);
      }
      SetError(error, path + ": the library refused to initialise");
      return nullptr;
    }
  }
  return handle;
}

void* FindSymbol(LibraryHandle library, const char* name) {
  if (!library || !name || !*name) return nullptr;
  if (modules.find(library) == modules.end()) return nullptr;
  return dlsym(library, name);
}

void FreeLibrary(LibraryHandle library) {
  auto it = modules.find(library);
  if (it == modules.end()) return;  // not loaded here, or already released
  if (--it->second.loads > 0) return;
  if (auto detach = reinterpret_cast<DetachFn>(dlsym(library, "LibraryDetach"))) detach();
  // The detach may have loaded and released the file itself; look again before erasing.
  it = modules.find(library);
  if (it != modules.end() && it->second.loads <= 0) {
    modules.erase(it);
    dlclose(library);
  }
}

}  // namespace trevik::os
