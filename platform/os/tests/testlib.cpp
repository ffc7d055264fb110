// A library for the loader tests. Its static data shows whether a reload starts fresh;
// its detach appends a line to the file named by TREVIK_DETACH_TRACE.
#include <cstdio>
#include <cstdlib>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int counter = 0;
int attaches = 0;
}  // namespace

EXPORT int TestCounter() { return ++counter; }
EXPORT int TestAttachCount() { return attaches; }

#ifdef TESTLIB_ATTACH_ANSWER
EXPORT int LibraryAttach() {
  ++attaches;
  return TESTLIB_ATTACH_ANSWER;
}

EXPORT void LibraryDetach() {
  const char* trace = getenv("TREVIK_DETACH_TRACE");
  if (!trace || !*trace) return;
  if (FILE* file = fopen(trace, "a")) {
    fprintf(file, "detach counter=%d\n", counter);
    fclose(file);
  }
}
#endif
