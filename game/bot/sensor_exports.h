// The sensor exports' echo: while a bot's debug and autodebug flags are both on, each sensor
// export with an echo key sends its answer as a signal line of that bot.
#pragma once

inline constexpr int kSensorEchoChars = 256;

// The text of the latest echo; the next echo reuses it.
extern char g_szSensorEcho[kSensorEchoChars];

// Where echoes go: the debug-signal route. Tests put their own receiver here to watch them
// (the tests' build of the game library shows it).
using SensorEchoSink = void (*)(int player, const char* text);
extern SensorEchoSink g_pfnSensorEchoSink __attribute__((visibility("default")));

// Where a Mindlet's own signal lines (BOTEXP_DebugSignal) go: the same route. The in-process
// tests' copy of the game library shows it, so they can watch a Mindlet's lines.
extern SensorEchoSink g_pfnMindletSignalSink __attribute__((visibility("default")));
