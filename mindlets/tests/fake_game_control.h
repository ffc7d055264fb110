// The test side of the fake game library: set its sensor answers, read the signal lines and
// sensor calls it recorded.
#pragma once

#include <string>
#include <vector>

#include "platform/os/library.h"

// Steers the fake game library from a test by binding its eight control functions by name. It
// holds its own load of the library, so the recorded lines and calls stay readable for as long as
// the object lives. A symbol that is not found leaves a null pointer, so Bound has to be true
// before Set, ClearAnswers or the Take methods are called; the destructor checks for itself.
class FakeGameControl {
public:
    explicit FakeGameControl(const std::string& gamePath) : library_(trevik::os::LoadLibrary(gamePath)) {
        Bind(signalCount_, "FakeGame_SignalCount");
        Bind(signal_, "FakeGame_Signal");
        Bind(clearSignals_, "FakeGame_ClearSignals");
        Bind(callCount_, "FakeGame_CallCount");
        Bind(call_, "FakeGame_Call");
        Bind(clearCalls_, "FakeGame_ClearCalls");
        Bind(setAnswer_, "FakeGame_SetAnswer");
        Bind(clearAnswers_, "FakeGame_ClearAnswers");
    }
    ~FakeGameControl() {
        // The answers live in the library, which others may still hold, so they are cleared while
        // the function can still be called.
        if (clearAnswers_) clearAnswers_();
        if (library_) trevik::os::FreeLibrary(library_);
    }
    // A copy would free the same library handle twice.
    FakeGameControl(const FakeGameControl&) = delete;
    FakeGameControl& operator=(const FakeGameControl&) = delete;

    bool Bound() const {
        return signalCount_ && signal_ && clearSignals_ && callCount_ && call_ && clearCalls_ &&
               setAnswer_ && clearAnswers_;
    }

    // "BOTEXP_GetHealth" for every call, "BOTEXP_GetPossessesGun(4)" for one set of arguments.
    void Set(const std::string& call, double value) { setAnswer_(call.c_str(), value); }
    void ClearAnswers() { clearAnswers_(); }

    // The lines / calls recorded since the last Take.
    std::vector<std::string> TakeSignals() {
        std::vector<std::string> lines;
        // The text is copied out before the clear, which may end the life of what signal_ points
        // to.
        for (int i = 0; i < signalCount_(); ++i) lines.emplace_back(signal_(i));
        clearSignals_();
        return lines;
    }
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> calls;
        for (int i = 0; i < callCount_(); ++i) calls.emplace_back(call_(i));
        clearCalls_();
        return calls;
    }

private:
    template <class Fn>
    void Bind(Fn& fn, const char* name) {
        // Without a library the pointer becomes null and no symbol is looked up.
        fn = library_ ? reinterpret_cast<Fn>(trevik::os::FindSymbol(library_, name)) : nullptr;
    }

    trevik::os::LibraryHandle library_;
    int (*signalCount_)() = nullptr;
    const char* (*signal_)(int) = nullptr;
    void (*clearSignals_)() = nullptr;
    int (*callCount_)() = nullptr;
    const char* (*call_)(int) = nullptr;
    void (*clearCalls_)() = nullptr;
    void (*setAnswer_)(const char*, double) = nullptr;
    void (*clearAnswers_)() = nullptr;
};
