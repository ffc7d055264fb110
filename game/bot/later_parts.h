// Entry points of the framework whose bodies are still to come. Each keeps the name and
// signature its callers use, so that filling one in leaves the callers' flow untouched.
// The CBot methods among them are declared in bot.h; their bodies are in later_parts.cpp too.
#pragma once

class CBasePlayer;

