// The status dialog's layout in dialog units, and their conversion to pixels from the dialog
// font's size, as dialog windows do it: a horizontal unit is a quarter of the font's average
// character width, a vertical unit an eighth of its height.
#pragma once

#include <cstddef>

#include "vistrel2/dialog_controls.h"

enum class ControlKind { kPushButton, kListBox, kGroupBox, kStaticText, kCheckBox };

struct ControlTemplate {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, width, height;  // dialog units
    bool disabled;
};

inline constexpr int kDialogWidthUnits = 165;
inline constexpr int kDialogHeightUnits = 255;

// In creation order, which is also the tab order.
inline constexpr size_t kStatusControlCount = 3 + 4 * kDisplayRows;
extern const ControlTemplate kStatusControls[kStatusControlCount];

struct DialogBaseUnits {
    int x;  // average character width, pixels
    int y;  // character height, pixels
};

// `letterWidth`: the width in pixels of the 52 letters A..Z a..z in the dialog font.
DialogBaseUnits BaseUnitsOf(int letterWidth, int fontHeight);
int UnitsToPixelsX(int units, DialogBaseUnits base);
int UnitsToPixelsY(int units, DialogBaseUnits base);
