// The signal lines of one pass of a bot's network, as a pack bot prints them: its health,
// its enemy, what it hears, its weapon. Values move with the game time, so displayed rows
// change the way they do in a game.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

inline std::vector<std::string> BotPassLines(int pass) {
    double t = pass / 30.0;  // a pass per frame, 30 frames a second
    int health = 100 - (pass / 45) % 88;
    bool seeEnemy = (pass / 60) % 3 != 2;
    char line[128];
    std::vector<std::string> lines;
    auto add = [&](const char* format, auto... values) {
        snprintf(line, sizeof line, format, values...);
        lines.emplace_back(line);
    };
    add("bot-health %d", health);
    add("good-health %s", health > 60 ? "TRUE" : "FALSE");
    add("medium-health %s", health > 30 && health <= 60 ? "TRUE" : "FALSE");
    add("see-enemy? %s", seeEnemy ? "TRUE" : "FALSE");
    add("enemy-distance %d", seeEnemy ? 400 + static_cast<int>(300 * std::sin(t / 3)) : -1);
    add("enemy-yaw %f", seeEnemy ? static_cast<double>(static_cast<float>(25 * std::sin(t))) : 0.0);
    add("enemy-pitch %f", seeEnemy ? static_cast<double>(static_cast<float>(4 * std::cos(t))) : 0.0);
    add("last-enemy-seen %d", seeEnemy ? pass * 33 : (pass / 60) * 60 * 33);
    add("enemy-closeby? %s", seeEnemy && std::sin(t / 3) < 0 ? "TRUE" : "FALSE");
    add("hear-something? %s", pass % 50 < 20 ? "TRUE" : "FALSE");
    add("enemy-sound-yaw %f", static_cast<double>(static_cast<float>(90 * std::sin(t / 2))));
    add("enemy-sound-distance %d", 600 + pass % 200);
    add("current-gun %d", 7);
    add("current-clip %d", 8 - (pass / 20) % 9);
    add("reloading? %s", (pass / 20) % 9 == 8 ? "TRUE" : "FALSE");
    add("got-shotgun? %s", "TRUE");
    add("got-ammo-shotgun? %s", "TRUE");
    add("got-crossbow? %s", "FALSE");
    add("got-rocket? %s", "FALSE");
    add("flee? %s", health < 25 ? "TRUE" : "FALSE");
    add("weapon-nade-or-snark %s", "FALSE");
    add("temp %d", pass % 7);
    return lines;
}
