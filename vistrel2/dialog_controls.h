// The status dialog as its logic sees it: controls addressed by id, in the manner of a dialog
// window. The Qt dialog implements this; tests use a plain stand-in.
#pragma once

#include <string>

// Control ids. Row r (0 .. kDisplayRows - 1) of the panel is kIdRowName + r, kIdRowValue + r,
// kIdUndisplay + r and kIdWatch + r.
inline constexpr int kIdOk = 1;      // the command Enter gives
inline constexpr int kIdCancel = 2;  // the command Esc gives
inline constexpr int kIdSignalList = 1000;
inline constexpr int kIdDisplayedGroup = 1002;
inline constexpr int kIdDisplay = 1010;
inline constexpr int kIdRowName = 1300;
inline constexpr int kIdRowValue = 1400;
inline constexpr int kIdUndisplay = 1500;
inline constexpr int kIdWatch = 1600;
inline constexpr int kDisplayRows = 6;

// Notification codes that come with a command.
inline constexpr int kButtonClicked = 0;
inline constexpr int kListDoubleClick = 2;

// Texts of a free row.
inline constexpr char kNothingDisplayed[] = "[Nothing displayed]";
inline constexpr char kNoValue[] = "VALUE";

class DialogControls {
public:
    virtual ~DialogControls() = default;

    // Text of a static control. The control keeps the bytes exactly as given.
    virtual void SetControlText(int id, const char* text) = 0;
    virtual std::string ControlText(int id) const = 0;
    virtual void EnableControl(int id, bool enabled) = 0;
    virtual bool IsChecked(int id) const = 0;

    // The signal list: unsorted, one selection at most.
    virtual void AppendListItem(const char* text) = 0;
    virtual int ListSelection() const = 0;  // -1 when nothing is selected
    virtual std::string ListItemText(int index) const = 0;
    virtual void DeleteListItem(int index) = 0;
    virtual int ListCount() const = 0;
};
