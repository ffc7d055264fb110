// The cost of the Mindlet side of one think, per bot per frame: Inert's Think and the eleven
// getters, called through the pointers a host binds. Run it from anywhere: it stages its own
// game folder (a fake game library as Trevik/dlls/Trevik.so, loaded as a server would have it)
// in a temporary directory.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "abi/mindlet.h"
#include "platform/os/library.h"

namespace {

// The library handle and the typed entry points looked up in it. The getter pointers have no
// initial value, so call nothing before Load() has returned true. There is no destructor: whoever
// loads the library also frees it, and every pointer here is dead from then on.
struct Inert {
    trevik::os::LibraryHandle library = nullptr;
    MindletCreateFn create = nullptr;
    MindletRemoveFn remove = nullptr;
    MindletThinkFn think = nullptr;
    MindletGetIntFn rotate, translate, strafe, pitch, weapon;
    MindletGetBoolFn shoot, jump, duck, secondShoot, reload, use;

    // Fn is deduced from the member passed in, and the cast to it is unchecked, so index must name
    // an export with exactly that signature.
    template <class Fn>
    void Bind(Fn& fn, int index) {
        fn = reinterpret_cast<Fn>(trevik::os::FindSymbol(library, kMindletExportNames[index]));
    }
    bool Load() {
        // By this time main has moved to the staged folder, so a relative path here would be
        // resolved from there.
        library = trevik::os::LoadLibrary(MINDLET_BENCH_INERT);
        if (!library) return false;
        Bind(create, kMindletCreate);
        Bind(remove, kMindletRemove);
        Bind(think, kMindletThink);
        Bind(rotate, kMindletGetRotate);
        Bind(translate, kMindletGetTranslate);
        Bind(strafe, kMindletGetStrafe);
        Bind(pitch, kMindletGetPitch);
        Bind(shoot, kMindletGetShoot);
        Bind(jump, kMindletGetJump);
        Bind(duck, kMindletGetDuck);
        Bind(secondShoot, kMindletGetSecondShoot);
        Bind(weapon, kMindletGetWeapon);
        Bind(reload, kMindletGetReload);
        Bind(use, kMindletGetUse);
        // One missing export fails the whole load, so the timed loop can call through the pointers
        // without testing them.
        return create && remove && think && rotate && translate && strafe && pitch && weapon &&
               shoot && jump && duck && secondShoot && reload && use;
    }
};

void BM_InertThinkAndGetters(benchmark::State& state) {
    // Also the divisor of per_bot: 1000 iterations with 32 bots in 3.2 ms are 32000 thinks,
    // reported as 100 ns each.
    const int bots = static_cast<int>(state.range(0));
    Inert inert;
    if (!inert.Load()) {
        state.SkipWithError("inert.so did not load");
        return;
    }
    // Sized for the largest Arg registered below; a larger one would write past the end.
    int slots[32];
    for (int b = 0; b < bots; ++b) slots[b] = inert.create();
    int now = 0;
    for (auto _ : state) {
        // Advances once per frame, so all bots of a frame think at the same time value.
        now += 33;
        for (int b = 0; b < bots; ++b) {
            const int slot = slots[b];
            inert.think(slot, now);
            // Adding up the eleven answers lets one DoNotOptimize keep them all in use.
            int sum = inert.rotate(slot) + inert.translate(slot) + inert.strafe(slot) +
                      inert.pitch(slot) + inert.shoot(slot) + inert.duck(slot) +
                      inert.jump(slot) + inert.secondShoot(slot) + inert.weapon(slot) +
                      inert.reload(slot) + inert.use(slot);
            benchmark::DoNotOptimize(sum);
        }
    }
    // time per bot per frame
    state.counters["per_bot"] = benchmark::Counter(
        static_cast<double>(bots),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Slots are given back while the library that holds remove is still loaded.
    for (int b = 0; b < bots; ++b) inert.remove(slots[b]);
    trevik::os::FreeLibrary(inert.library);
}
BENCHMARK(BM_InertThinkAndGetters)->Arg(1)->Arg(32);

}  // namespace

int main(int argc, char** argv) {
    // mkdtemp overwrites the six X characters in place, so the string must be writable and
    // afterwards holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "trevik-bench-XXXXXX");
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path folder = pattern;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::create_directories(folder / "Trevik" / "dlls");
    std::filesystem::copy_file(MINDLET_BENCH_GAME, folder / "Trevik" / "dlls" / "Trevik.so");
    std::filesystem::current_path(folder);
    // inert.so binds its sensors from the game library in the process.
    trevik::os::LibraryHandle game = trevik::os::LoadLibrary((folder / "Trevik" / "dlls" / "Trevik.so").string());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    trevik::os::FreeLibrary(game);

    // Step out of the staged folder before deleting it, so that the process isn't left in a
    // removed directory.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    return 0;
}
