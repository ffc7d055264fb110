// What both cameras do to their viewer and to their own entity, how they read its attack
// buttons and how they choose a player to go to.
#pragma once

class CBaseEntity;
class CBasePlayer;

inline constexpr char kCameraModel[] = "models/mechgibs.mdl";

// True while `player` is still the object at that player number. Only pointers are compared,
// so a player who left (and whose object is gone) is never read.
bool StillPlayerAt(int number, const CBasePlayer* player);

// Hidden, not solid, undamageable, without weapon and health displays.
void HideViewer(CBasePlayer* viewer);
// Its own view, visible, solid and damageable, its displays back, its controls free.
void RestoreViewer(CBasePlayer* viewer);
// The viewer sees through the camera, an invisible flying model that nothing touches or hurts.
void ShowThroughCamera(CBaseEntity* camera, CBasePlayer* viewer);

// True when `button` is down in `buttons` and was seen up since the last true answer, which
// `released` remembers: one step per press, however long it is held.
bool PressedAfterRelease(int buttons, int button, unsigned char& released);

// The next (or previous) player number after k that is alive and watches through no chase
// camera, wrapping around; k itself when none is.
int ChoosePlayerNumber(int k, bool next);
