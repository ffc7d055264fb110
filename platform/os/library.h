// Shared libraries: load by path, look up symbols, release.
//
// Loading one path twice gives the same module (counted). When a library is first mapped the
// loader calls its optional export `extern "C" int LibraryAttach(void)`; an answer of 0 fails
// the load and releases the library. Before the last release it calls the optional
// `extern "C" void LibraryDetach(void)`. Counts are kept per copy of this library (each
// deliverable links its own), which matches how the deliverables load each other.
#pragma once

#include <string>

namespace trevik::os {

using LibraryHandle = void*;

// Null on failure; `error` (when given) says why. A path is loaded only when it names a
// complete shared object of this machine (a file still being copied in is refused, not
// mapped); a bare name is looked up in the system's library folders.
LibraryHandle LoadLibrary(const std::string& path, std::string* error = nullptr);
// One more load of a library already in the process that itself defines the export
// `exportName` (the first such in load order), whatever path it was loaded by; nothing is
// read from disk. Null when none does. Released with FreeLibrary like any other load.
LibraryHandle LoadLibraryDefining(const char* exportName, std::string* error = nullptr);
void* FindSymbol(LibraryHandle library, const char* name);
// Releases one load; the last release detaches and unmaps the library.
void FreeLibrary(LibraryHandle library);

}  // namespace trevik::os
