// Loading a bot's Mindlet from Trevik/dlls/behavior_dlls/, binding its fourteen exports by
// name, creating its instance, and releasing it again. Every bot that loads one file shares
// that file's library (the loader counts the loads); each bot holds its own instance slot.
#include <cstring>

#include "abi/mindlet.h"
#include "game/bot/bot.h"
#include "game/bot/utilities.h"
#include "game/modules/stat_host.h"

namespace {

constexpr char kLoadingError[] = "BEHAVIOR LOADING ERROR: File either does not exist or is not a DLL.\n";
constexpr char kCreateFailed[] = "Failure was returned by a successfully-loaded CreateMindlet()\n";
constexpr const char* kMissingExport[kMindletExportCount] = {
    "Could not load pointer to CreateMindlet()\n",  "Could not load pointer to RemoveMindlet()\n",
    "Could not load pointer to Think()\n",          "Could not load pointer to GetRotate()\n",
    "Could not load pointer to GetTranslate()\n",   "Could not load pointer to GetStrafe()\n",
    "Could not load pointer to GetPitch()\n",       "Could not load pointer to GetShoot()\n",
    "Could not load pointer to GetJump()\n",        "Could not load pointer to GetDuck()\n",
    "Could not load pointer to GetSecondShoot()\n", "Could not load pointer to GetWeapon()\n",
    "Could not load pointer to GetReload()\n",      "Could not load pointer to GetUse()\n",
};

// Only a plain file name of the Mindlet folder: no folder part (either slash), not "." or
// "..", and short enough for m_szMindletName.
bool IsPlainMindletName(const char* name) {
    if (!name || !*name) return false;
    if (std::strlen(name) >= sizeof(CBot::m_szMindletName)) return false;
    if (std::strpbrk(name, "/\\")) return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// A behaviour's constructor and destructor may call the sensor exports: they answer for the
// bot being given or giving back its instance, and afterwards for the bot that thought last.
class CurrentBotDuring {
public:
    explicit CurrentBotDuring(CBot* bot) : m_pPrevious(g_pCurrentBot) { g_pCurrentBot = bot; }
    ~CurrentBotDuring() { g_pCurrentBot = m_pPrevious; }
    CurrentBotDuring(const CurrentBotDuring&) = delete;
    CurrentBotDuring& operator=(const CurrentBotDuring&) = delete;

private:
    CBot* m_pPrevious;
};

template <class Fn>
bool Bind(trevik::os::LibraryHandle library, int index, Fn& into) {
    into = reinterpret_cast<Fn>(trevik::os::FindSymbol(library, kMindletExportNames[index]));
    return into != nullptr;
}

}  // namespace

bool CBot::LoadMindlet(const char* fileName) {
    UnloadMindlet();

    char relative[sizeof m_szMindletName + 64];
    char path[kModPathSize + sizeof relative];
    if (!IsPlainMindletName(fileName)) {
        PrintToAll(kLoadingError);
        return false;
    }
    std::strcpy(relative, "dlls/behavior_dlls/");
    std::strcat(relative, fileName);
    MakeModPath(path, relative);

    trevik::os::LibraryHandle library = trevik::os::LoadLibrary(path);
    if (!library) {
        PrintToAll(kLoadingError);
        return false;
    }
    m_hMindlet = library;

    const auto* flag = static_cast<const unsigned char*>(
        trevik::os::FindSymbol(library, MINDLET_TURNING_FLAG_NAME));
    m_bUsesNewTurningValues = flag && *flag ? 1 : 0;

    // In binding order; the first export the library lacks stops the binding with its text.
    int next = 0;
    auto bind = [&](auto& into) {
        if (next < 0) return;
        if (Bind(library, next, into)) {
            ++next;
        } else {
            PrintToAll(kMissingExport[next]);
            next = -1;
        }
    };
    bind(m_pfnCreateMindlet);
    bind(m_pfnRemoveMindlet);
    bind(m_pfnMindletThink);
    bind(m_pfnGetRotate);
    bind(m_pfnGetTranslate);
    bind(m_pfnGetStrafe);
    bind(m_pfnGetPitch);
    bind(m_pfnGetShoot);
    bind(m_pfnGetJump);
    bind(m_pfnGetDuck);
    bind(m_pfnGetSecondShoot);
    bind(m_pfnGetWeapon);
    bind(m_pfnGetReload);
    bind(m_pfnGetUse);
    if (next != kMindletExportCount) return false;

    {
        CurrentBotDuring current(this);
        m_iMindletHandle = m_pfnCreateMindlet();
    }
    if (m_iMindletHandle < 0) {
        PrintToAll(kCreateFailed);
        return false;
    }

    m_iThinkMsTotal = 0;
    m_iThinkCount = 0;
    std::strcpy(m_szMindletName, fileName);
    VoskStatHost()->UpdateMindlet(m_iPlayerNum, m_szMindletName);
    return true;
}

void CBot::UnloadMindlet() {
    if (!m_hMindlet) return;
    // Only an instance this library made is handed back to it.
    if (m_pfnRemoveMindlet && m_iMindletHandle >= 0) {
        CurrentBotDuring current(this);
        m_pfnRemoveMindlet(m_iMindletHandle);
    }
    m_iMindletHandle = -1;
    trevik::os::FreeLibrary(m_hMindlet);
    m_hMindlet = nullptr;
    m_pfnCreateMindlet = nullptr;
    m_pfnRemoveMindlet = nullptr;
    m_fMindletActive = 0;
    RemoveDebugBeams();
}
