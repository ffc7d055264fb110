// Entry points of the framework whose bodies are still to come. Each keeps the name and
// signature its callers use, so that filling one in leaves the callers' flow untouched.
// The CBot methods among them are declared in bot.h; their bodies are in later_parts.cpp too.
#pragma once

class CBasePlayer;

// ---- in-game menus -----------------------------------------------------------------------
enum {
    MENU_MAIN = 0,
    MENU_WHICH_BOT = 1,
    MENU_BOT_COMMAND = 2,
    MENU_LOAD_MINDLET = 3,
    MENU_REMOVE_BOT = 4,
    MENU_FOLLOW = 5,
    MENU_SKILL_ALL = 6,
    MENU_SKILL_BOT = 7,
};

class CBotMenu {
public:
    void Show(CBasePlayer* player);
};

void NewBotMenu(CBasePlayer* player, int id, const char* title, int perPage);
void FillMainMenu(CBotMenu* menu);
void BotMenuSelect(CBasePlayer* player, int selection);

// ---- cameras -----------------------------------------------------------------------------
class CChaseCam {
public:
    void SetTarget(CBasePlayer* target);
    void Stop();
};

class CFreeCam {
public:
    void Stop();
};

CChaseCam* CreateChaseCam(CBasePlayer* viewer, CBasePlayer* target);
CFreeCam* CreateFreeCam(CBasePlayer* viewer);

// ---- tournaments -------------------------------------------------------------------------
class CTournament {
public:
    CTournament(const char* team1, const char* mindlet1, const char* team2, const char* mindlet2);
};

extern CTournament* g_pTournament;
