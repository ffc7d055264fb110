// The pieces a signal-network behaviour is written in. A pass computes its signals as locals,
// in a fixed order, from sensor answers and earlier signals; what outlives a pass lives in
// memory fields of the behaviour (time stamps, edge pairs, latches, toggles, held values),
// and the idioms below are the only things that change those fields. Each idiom acts where the
// pass calls it, so a later signal sees the new value and an earlier one the old.
//
// Times are milliseconds of game time in 32-bit ints; sums and differences of times wrap as
// 32-bit arithmetic does instead of overflowing.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "mindlets/frame/behavior_interface.h"
#include "mindlets/frame/signal_line.h"

namespace signal_network {

// Named signals: printed as one signal line the moment they are computed, so the lines of a
// pass come in the order of computation. Each answers the value it printed. The line is put
// together right there, the same as PrintInt, PrintFloat and PrintBool put it: a network
// prints about a hundred lines per pass, and a name written as a literal is copied by the
// length the compiler knows. The benchmark build that prints nothing leaves them out.
__attribute__((always_inline)) inline int Int(const char* name, int value) {
#ifndef TREVIK_MINDLET_SILENT
    char line[signal_line::kLineSize];
    signal_line::IntLine(line, name, value);
    BOTEXP_DebugSignal(line);
#else
    (void)name;
#endif
    return value;
}
__attribute__((always_inline)) inline float Float(const char* name, float value) {
#ifndef TREVIK_MINDLET_SILENT
    char line[signal_line::kLineSize];
    signal_line::FloatLine(line, name, value);
    BOTEXP_DebugSignal(line);
#else
    (void)name;
#endif
    return value;
}
__attribute__((always_inline)) inline bool Bool(const char* name, bool value) {
#ifndef TREVIK_MINDLET_SILENT
    char line[signal_line::kLineSize];
    signal_line::BoolLine(line, name, value);
    BOTEXP_DebugSignal(line);
#else
    (void)name;
#endif
    return value;
}
// A sensor's one-byte bool.
inline bool Bool(const char* name, unsigned char value) { return Bool(name, value != 0); }
// Any other type is a mistake in the network: a signal has exactly its type.
template <class T>
int Int(const char*, T) = delete;
template <class T>
float Float(const char*, T) = delete;
template <class T>
bool Bool(const char*, T) = delete;

// The stamp of an event that has not happened yet: every pulse built on it is false.
inline constexpr int kNever = -9999999;

inline int TimePlus(int time, int ms) {
    return static_cast<int>(static_cast<unsigned>(time) + static_cast<unsigned>(ms));
}
inline int TimeSince(int now, int stamp) {
    return static_cast<int>(static_cast<unsigned>(now) - static_cast<unsigned>(stamp));
}

// round(x): x + 0.5 truncated toward zero, so round(2.5) = 3 and round(-1.5) = -1. Computed
// exactly (a float plus 0.5 is exact in double). Answers beyond +-2147483647 saturate there,
// so a rounded value can always be negated; a NaN gives 0.
inline int Round(float x) {
    const double y = static_cast<double>(x) + 0.5;
    if (y >= 2147483647.0) return 2147483647;
    if (y <= -2147483647.0) return -2147483647;
    if (y == y) return static_cast<int>(y);
    return 0;
}

// Rising edge: true in the one pass in which q holds after a pass in which it did not. Both
// bytes start at 0, so a q that holds in the first pass gives an edge.
inline bool RisingEdge(unsigned char& cur, unsigned char& prev, bool q) {
    prev = cur;
    cur = q ? 1 : 0;
    return cur && !prev;
}

// Edge time stamp.
inline void StampOn(bool edge, int& stamp, int now) {
    if (edge) stamp = now;
}

// Pulse: true for `width` ms from the pass of the stamp on (strictly before stamp + width).
inline bool Pulse(int now, int stamp, int width) { return now < TimePlus(stamp, width); }

// Elapsed-time counter: 0 while q is false; while q holds, the time since the last pass in
// which it was false (one pass interval already in the first true pass).
inline int ElapsedWhile(bool q, int& stamp, int now) {
    if (!q) stamp = now;
    return TimeSince(now, stamp);
}

// Latch: set, then reset, so a pass in which both hold leaves it at 0.
inline void Latch(unsigned char& latch, bool set, bool reset) {
    if (set) latch = 1;
    if (reset) latch = 0;
}

// Held value (sample and hold): takes x in the passes in which q holds, keeps it otherwise.
template <class T, class X>
inline void Hold(bool q, T& held, X x) {
    if (q) held = static_cast<T>(x);
}

// Toggle: flips in every pass in which it is called; answers the new value.
inline bool Toggle(unsigned char& toggle) {
    toggle = toggle ? 0 : 1;
    return toggle != 0;
}

// Rate-limited pulse, the start part: when the source rises (its own edge pair) and more than
// `period` ms have passed since the stamp, the stamp takes now. The pulse itself is then
// Pulse(now, stamp, width).
inline void RateLimitedStart(unsigned char& cur, unsigned char& prev, bool source, int& stamp,
                             int now, int period) {
    if (RisingEdge(cur, prev, source) && now > TimePlus(stamp, period)) stamp = now;
}

// Change detection: x minus its value in the previous pass.
inline float Change(float& prev, float x) {
    const float d = x - prev;
    prev = x;
    return d;
}

// Random choice: draws 0 .. 32767 from a generator of the classic linear congruential form,
// state = state * 214013 + 2531011, draw = (state >> 16) & 0x7fff. A network keeps its own in
// its library, never the C library's, which every library of the process would share; left
// unseeded it starts at 1, so every load of the library draws the same sequence.
struct RandomSequence {
    uint32_t state = 1;
    int Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }
};

// rand() % n, for n > 0.
inline int RandomChoice(RandomSequence& sequence, int n) { return sequence.Next() % n; }

// A rule of an ordered list: its value wins when it is the first whose condition holds.
template <class T>
struct Rule {
    bool when;
    T value;
};

// Selection: the value of the first rule that holds, else the last value (which has no
// condition). Every value is an already computed signal, so computing them all costs nothing
// that matters and has no side effects.
template <class T>
inline T FirstTrue(std::initializer_list<Rule<T>> rules, T otherwise) {
    for (const Rule<T>& rule : rules)
        if (rule.when) return rule.value;
    return otherwise;
}

}  // namespace signal_network
