#include "platform/os/library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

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

// The machine this code runs on, as ELF headers name it; 0 where we do not know the number.
constexpr ElfW(Half) kOwnMachine =
#if defined(__x86_64__)
    EM_X86_64;
#elif defined(__i386__)
    EM_386;
#elif defined(__aarch64__)
    EM_AARCH64;
#elif defined(__arm__)
    EM_ARM;
#elif defined(__riscv)
    EM_RISCV;
#elif defined(__powerpc64__)
    EM_PPC64;
#elif defined(__s390x__)
    EM_S390;
#else
    0;
#endif

constexpr unsigned char kOwnClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kOwnData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// Reads exactly `size` bytes at `offset`; false when the file holds fewer.
bool ReadAt(int fd, void* into, size_t size, off_t offset) {
  auto* bytes = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t got = pread(fd, bytes, size, offset);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

// The system loader maps a library's segments straight from the file, and touching a page
// past the end of a file kills the process (SIGBUS): a library still being copied in must be
// turned away before it gets there. Answers why the file is no loadable library, or "" when
// it is a complete shared object of this machine.
std::string WhyNotLoadable(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);   // a FIFO must not hold us
  if (fd < 0) return std::strerror(errno);
  struct FdCloser {
    int fd;
    ~FdCloser() { close(fd); }
  } closer{fd};
  struct stat info;
  if (fstat(fd, &info) != 0) return std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  const auto size = static_cast<unsigned long long>(info.st_size);

  ElfW(Ehdr) header;
  if (!ReadAt(fd, &header, sizeof header, 0)) return "too short for an ELF header";
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "not an ELF file";
  if (header.e_ident[EI_CLASS] != kOwnClass || header.e_ident[EI_DATA] != kOwnData ||
      (kOwnMachine != 0 && header.e_machine != kOwnMachine)) {
    return "built for another machine";
  }
  if (header.e_type != ET_DYN) return "not a shared object";
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 ||
      header.e_phnum == PN_XNUM) {
    return "bad program headers";
  }
  const unsigned long long tableEnd =
      static_cast<unsigned long long>(header.e_phoff) +
      static_cast<unsigned long long>(header.e_phnum) * sizeof(ElfW(Phdr));
  if (header.e_phoff > size || tableEnd > size) return "incomplete (program headers past its end)";
  for (int i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    if (!ReadAt(fd, &segment, sizeof segment,
                static_cast<off_t>(header.e_phoff + static_cast<unsigned long long>(i) * sizeof segment))) {
      return "incomplete (program headers past its end)";
    }
    if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset) {
      return "incomplete (a segment lies past its end)";
    }
  }
  return "";
}

// Counts one more load of a module the system loader has just handed out (one dlopen
// reference of its own); runs the attach at the first.
LibraryHandle Adopt(void* handle, const std::string& name, std::string* error) {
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
      SetError(error, name + ": the library refused to initialise");
      return nullptr;
    }
  }
  return handle;
}

struct MappedObject {
  std::string name;
  std::vector<std::pair<uintptr_t, uintptr_t>> segments;   // loaded address ranges
};

}  // namespace

LibraryHandle LoadLibrary(const std::string& path, std::string* error) {
  if (path.empty()) {
    SetError(error, "no library path given");
    return nullptr;
  }
  // A bare name is looked up in the system's library folders, not here: only paths are read.
  const std::string whyNot = path.find('/') != std::string::npos ? WhyNotLoadable(path) : "";
  if (!whyNot.empty()) {
    SetError(error, path + ": " + whyNot);
    return nullptr;
  }
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    SetError(error, DlError());
    return nullptr;
  }
  return Adopt(handle, path, error);
}

LibraryHandle LoadLibraryDefining(const char* exportName, std::string* error) {
  if (!exportName || !*exportName) {
    SetError(error, "no export named");
    return nullptr;
  }
  // Listed first and asked afterwards: the loader is not to be re-entered while it lists.
  std::vector<MappedObject> objects;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        MappedObject object;
        object.name = info->dlpi_name ? info->dlpi_name : "";
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD) continue;
          const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
          object.segments.push_back({start, start + segment.p_memsz});
        }
        static_cast<std::vector<MappedObject>*>(data)->push_back(std::move(object));
        return 0;
      },
      &objects);
  for (const MappedObject& object : objects) {
    if (object.name.empty()) continue;   // the program itself
    // Lazy: asks for nothing the object does not have already.
    void* handle = dlopen(object.name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) continue;
    // The lookup also searches what the object depends on; only its own definition counts.
    const auto address = reinterpret_cast<uintptr_t>(dlsym(handle, exportName));
    bool own = false;
    for (const auto& [start, end] : object.segments) own = own || (address >= start && address < end);
    if (own) return Adopt(handle, object.name, error);
    dlclose(handle);
  }
  SetError(error, std::string("no library in the process defines ") + exportName);
  return nullptr;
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
