// Waypoint files: text files in the top of the mod folder, one waypoint per line in the form
// "%f,%f,%f,%d" (x, y, z, value), lines ending in LF or CR-LF.
#pragma once

#include "abi/vec3.h"

// A name that any player may give for reading: a plain file name in the top of the mod
// folder (not empty, no "/" or "\", not starting with ".").
bool IsPlainModFileName(const char* name);
// A name that may be written: plain, and none of the files the server, the game or the
// framework run on or write (libraries, configs, maps, the name, map-cycle and tournament
// lists, the tournament's reports tournament.html and bot_tourney_*.txt).
bool IsWaypointExportName(const char* name);

// One line without its line end: three finite floats and an int separated by commas, the
// way "%f,%f,%f,%d" reads them (blanks before a number, anything after the last). False for
// anything else, a number that is not finite or an int out of range included.
bool ParseWaypointLine(const char* line, Vec3* position, int* value);
