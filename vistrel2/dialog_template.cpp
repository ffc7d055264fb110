/*
 * Supplies the table the dialog is built from and the arithmetic that turns its units into pixels.
 * BaseUnitsOf reduces the font's measurements to one pair of numbers, and UnitsToPixelsX and
 * UnitsToPixelsY scale coordinates by that pair through MulDiv. Nothing here changes at run time,
 * so the only order to keep is to obtain the base units before converting.
 */
#include "vistrel2/dialog_template.h"

namespace {

constexpr ControlKind kButton = ControlKind::kPushButton;
constexpr ControlKind kStatic = ControlKind::kStaticText;
constexpr ControlKind kCheck = ControlKind::kCheckBox;

// (a * b) / c rounded to the nearest whole, halves away from zero (a, b, c >= 0 here).
int MulDiv(int a, int b, int c) {
    // Doubling the product and adding c gives the half that integer division would drop: 50 units
    // at base 7 over 4 are 87.5, computed as (700 + 4) / 8 = 88. The product is widened first so
    // that it can't overflow an int.
    return static_cast<int>((static_cast<long long>(a) * b * 2 + c) / (2LL * c));
}

}  // namespace

// Each row needs all four controls, with ids at base plus row, because the dialog fills its
// per-row arrays from these entries.
const ControlTemplate kStatusControls[kStatusControlCount] = {
    {kIdDisplay, kButton, "Display", 108, 7, 50, 14, false},
    {kIdSignalList, ControlKind::kListBox, "", 7, 7, 95, 54, false},
    {kIdDisplayedGroup, ControlKind::kGroupBox, "Displayed Signals", 7, 68, 151, 180, false},
    {kIdRowName + 0, kStatic, kNothingDisplayed, 13, 80, 63, 10, false},
    {kIdRowValue + 0, kStatic, kNoValue, 84, 80, 68, 8, false},
    {kIdUndisplay + 0, kButton, "Undisplay", 14, 90, 50, 14, true},
    {kIdWatch + 0, kCheck, "Watch", 71, 92, 37, 10, false},
    {kIdRowName + 1, kStatic, kNothingDisplayed, 13, 108, 63, 10, false},
    {kIdRowValue + 1, kStatic, kNoValue, 84, 108, 68, 8, false},
    {kIdUndisplay + 1, kButton, "Undisplay", 14, 118, 50, 14, true},
    {kIdWatch + 1, kCheck, "Watch", 71, 121, 37, 10, false},
    {kIdRowName + 2, kStatic, kNothingDisplayed, 14, 137, 63, 10, false},
    {kIdRowValue + 2, kStatic, kNoValue, 84, 137, 68, 8, false},
    {kIdUndisplay + 2, kButton, "Undisplay", 14, 147, 50, 14, true},
    {kIdWatch + 2, kCheck, "Watch", 72, 150, 37, 10, false},
    {kIdRowName + 3, kStatic, kNothingDisplayed, 13, 165, 63, 10, false},
    {kIdRowValue + 3, kStatic, kNoValue, 84, 165, 68, 8, false},
    {kIdUndisplay + 3, kButton, "Undisplay", 14, 174, 50, 14, true},
    {kIdWatch + 3, kCheck, "Watch", 71, 177, 37, 10, false},
    {kIdRowName + 4, kStatic, kNothingDisplayed, 14, 191, 63, 10, false},
    {kIdRowValue + 4, kStatic, kNoValue, 84, 191, 68, 8, false},
    {kIdUndisplay + 4, kButton, "Undisplay", 14, 201, 50, 14, true},
    {kIdWatch + 4, kCheck, "Watch", 72, 204, 37, 10, false},
    {kIdRowName + 5, kStatic, kNothingDisplayed, 13, 218, 63, 10, false},
    {kIdRowValue + 5, kStatic, kNoValue, 84, 218, 68, 8, false},
    {kIdUndisplay + 5, kButton, "Undisplay", 14, 228, 50, 14, true},
    {kIdWatch + 5, kCheck, "Watch", 71, 231, 37, 10, false},
};

DialogBaseUnits BaseUnitsOf(int letterWidth, int fontHeight) {
    // The average over 52 letters, rounded: (width / 26 + 1) / 2.
    return {(letterWidth / 26 + 1) / 2, fontHeight};
}

// Position and width are rounded separately, so sums can drift by a pixel: at base 6, one unit
// gives 2 pixels but two units give 3.
int UnitsToPixelsX(int units, DialogBaseUnits base) {
    return MulDiv(units, base.x, 4);
}

int UnitsToPixelsY(int units, DialogBaseUnits base) {
    return MulDiv(units, base.y, 8);
}
