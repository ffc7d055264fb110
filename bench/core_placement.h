// Where a benchmark's two processes run: wherever the system puts them (0), both on one core
// (1), or each on a core of its own (2). A synchronous message costs one round trip between
// two processes; across cores much of its time is the system waking the side that slept.
//
// Made before the other process starts, which takes this core with it; Sender() then moves
// this process to a core of its own.
#pragma once

#include <sched.h>

struct CorePlacement {
    cpu_set_t before;
    int mode;
    int senderCore = -1;

    explicit CorePlacement(int where) : mode(where) {
        sched_getaffinity(0, sizeof before, &before);
        if (mode == 0) return;
        const int otherCore = sched_getcpu();
        if (mode == 2) {
            for (int core = 0; core < CPU_SETSIZE && senderCore < 0; ++core)
                if (core != otherCore && CPU_ISSET(core, &before)) senderCore = core;
            if (senderCore < 0) mode = 1;  // only one core to run on
        }
        Pin(otherCore);
    }
    ~CorePlacement() { sched_setaffinity(0, sizeof before, &before); }
    CorePlacement(const CorePlacement&) = delete;
    CorePlacement& operator=(const CorePlacement&) = delete;

    void Sender() {
        if (mode == 2) Pin(senderCore);
    }
    const char* Label() const {
        static const char* const labels[] = {"any core", "one core", "two cores"};
        return labels[mode];
    }
    static void Pin(int core) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
};
