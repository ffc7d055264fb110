// Server variables: registered by the engine and the game, set and shown at the console.
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/engine/server/server_impl.h"

namespace trevik::engine {

// The pointer leads into the cvars map itself; null means there is no such variable.
Cvar* ServerImpl::FindCvar(const std::string& name) {
    auto it = cvars.find(name);
    return it == cvars.end() ? nullptr : &it->second;
}

void ServerImpl::RegisterCvar(const std::string& name, const std::string& value) {
    if (cvars.count(name)) return;   // keeps a value set earlier
    Cvar v;
    v.value = value;
    v.number = static_cast<float>(std::atof(value.c_str()));
    cvars[name] = v;
    // Movement keeps its own copies of these two values, so registering and setting must both
    // refresh them.
    if (name == "sv_gravity") moveSettings.gravity = v.number;
    if (name == "sv_maxspeed") moveSettings.maxSpeed = v.number;
}

void ServerImpl::SetCvar(const std::string& name, const std::string& value) {
    std::string clean = SanitizeKeyValue(value);
    if (clean.size() > 255) clean.resize(255);
    // Creates the variable if it was never registered.
    Cvar& v = cvars[name];
    v.value = clean;
    v.number = static_cast<float>(std::atof(clean.c_str()));
    // For "inf" or "nan" the number becomes 0 while the text stays as given, so movement does not
    // get a value that is not finite.
    if (!std::isfinite(v.number)) v.number = 0.0f;
    if (name == "sv_gravity") moveSettings.gravity = v.number;
    if (name == "sv_maxspeed") moveSettings.maxSpeed = v.number;
}

}  // namespace trevik::engine
