// The game's weapon numbers, as the sensor exports take them (BOTEXP_GetPossessesGun,
// BOTEXP_PrimaryAmmoInStock, ...) and as a behaviour's weapon output gives them.
#pragma once

namespace mindlet_weapons {

inline constexpr int kCrowbar = 1;
inline constexpr int kHandgun = 2;
inline constexpr int k357 = 3;
inline constexpr int kAssaultRifle = 4;
inline constexpr int kCrossbow = 6;
inline constexpr int kShotgun = 7;
inline constexpr int kRocket = 8;
inline constexpr int kGauss = 9;
inline constexpr int kEgon = 10;
inline constexpr int kHornetgun = 11;
inline constexpr int kGrenade = 12;
inline constexpr int kSnark = 15;

}  // namespace mindlet_weapons
