// A library that is not a game library: it lacks the entry.
extern "C" __attribute__((visibility("default"))) int NotTheGameEntry() { return 1; }
