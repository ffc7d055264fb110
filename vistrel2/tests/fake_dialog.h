// A stand-in for the dialog's controls that remembers what the logic did to them, and a
// recorder of the message boxes it showed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/os/msgbox.h"
#include "vistrel2/dialog_controls.h"
#include "vistrel2/dialog_template.h"

// Keeps the dialog's controls as plain maps and a list, so that logic written against
// DialogControls runs without a window and a test can read or set the state directly. Controls
// start as the template describes them, with check marks off and nothing selected; looking up the
// text or check of an id that has no entry throws. BoxRecorder catches the message boxes
// meanwhile.
class FakeDialog : public DialogControls {
public:
    FakeDialog() {
        for (const ControlTemplate& control : kStatusControls) {
            texts[control.id] = control.text;
            enabled[control.id] = !control.disabled;
            checked[control.id] = false;
        }
    }
    void SetControlText(int id, const char* text) override { texts[id] = text; }
    std::string ControlText(int id) const override { return texts.at(id); }
    void EnableControl(int id, bool on) override { enabled[id] = on; }
    bool IsChecked(int id) const override { return checked.at(id); }
    void AppendListItem(const char* text) override { list.emplace_back(text); }
    int ListSelection() const override { return selection; }
    std::string ListItemText(int index) const override { return list.at(index); }
    void DeleteListItem(int index) override {
        list.erase(list.begin() + index);
        // The selection follows its item: with index 2 selected, deleting item 0 makes it 1, and
        // deleting item 2 itself clears it to -1.
        if (selection == index) selection = -1;
        else if (selection > index) --selection;
    }
    int ListCount() const override { return static_cast<int>(list.size()); }

    std::map<int, std::string> texts;
    std::map<int, bool> enabled;
    std::map<int, bool> checked;
    std::vector<std::string> list;
    int selection = -1;
};

// Records every box as "[caption] text" while it lives.
class BoxRecorder {
public:
    BoxRecorder() { previous_ = trevik::os::SetMessageBoxHandler(&Record); Boxes().clear(); }
    ~BoxRecorder() { trevik::os::SetMessageBoxHandler(previous_); }
    // Static because Record, the handler, has no object to write to; the constructor therefore
    // empties what an earlier recorder left.
    static std::vector<std::string>& Boxes() {
        static std::vector<std::string> boxes;
        return boxes;
    }

private:
    static void Record(const char* text, const char* caption) {
        Boxes().push_back(std::string("[") + caption + "] " + text);
    }
    trevik::os::MessageBoxHandler previous_;
};
