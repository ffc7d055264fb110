// The status dialog in Qt Widgets: the controls of the dialog template at their places, in the
// template's tab order, with the dialog's commands forwarded to its procedure.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <map>
#include <string>

#include "vistrel2/dialog_controls.h"
#include "vistrel2/dialog_template.h"

class QCheckBox;
class QLabel;
class QListWidget;
class StatusDialogProc;

class StatusDialog : public QDialog, public DialogControls {
public:
    explicit StatusDialog(const std::string& title);
    ~StatusDialog() override;

    void SetProcedure(StatusDialogProc* procedure) { m_Procedure = procedure; }

    void SetControlText(int id, const char* text) override;
    std::string ControlText(int id) const override;
    void EnableControl(int id, bool enabled) override;
    bool IsChecked(int id) const override;
    void AppendListItem(const char* text) override;
    int ListSelection() const override;
    std::string ListItemText(int index) const override;
    void DeleteListItem(int index) override;
    int ListCount() const override;

    // Texts reach the screen at most once per screen frame, however fast they change; this
    // puts the latest ones there now (before a box opens, for instance).
    void FlushTexts();

    QWidget* Control(int id) const;
    DialogBaseUnits BaseUnits() const { return m_Base; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Text {
        QLabel* label = nullptr;
        std::string wanted;
        std::string shown;
    };
    Text* TextOf(int id);
    const Text* TextOf(int id) const;
    void Command(int id, int notification);

    StatusDialogProc* m_Procedure = nullptr;
    DialogBaseUnits m_Base{};
    std::map<int, QWidget*> m_Controls;
    QListWidget* m_List = nullptr;
    QCheckBox* m_Watch[kDisplayRows] = {};
    Text m_Names[kDisplayRows];
    Text m_Values[kDisplayRows];
    bool m_Dirty = false;
    int m_FrameMs = 16;
    QTimer m_FlushTimer;
    QElapsedTimer m_SinceFlush;
};
