/*
 * Builds the status window's widgets from the control template and translates between Qt and the
 * id-based interface that the procedure works through. Clicks, double clicks and the Enter and Esc
 * keys go out as command ids; texts, enabled states and list changes come back in by id. Row texts
 * take a detour: they are stored at once and painted by a flush held to about one per screen frame
 * unless it is called directly, so a stored text may be ahead of its label. The procedure is
 * attached after construction, and until then commands go nowhere.
 */
#include "vistrel2/status_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "vistrel2/status_procedure.h"

namespace {

// The dialog font. The classic 8-point dialog font is not found on Linux; DejaVu Sans is the
// sans font every Debian system has, and any other sans stands in where it is missing.
QFont DialogFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace

StatusDialog::StatusDialog(const std::string& title) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The title comes from the command line, whose bytes are in the locale's encoding, unlike the
    // template texts, which are read as UTF-8.
    setWindowTitle(QString::fromLocal8Bit(title.data(), static_cast<qsizetype>(title.size())));
    // The desktop's own icon for a program that brings none.
    setWindowIcon(QIcon::fromTheme(QStringLiteral("application-x-executable")));

    QFont font = DialogFont();
    setFont(font);
    QFontMetrics metrics(font);
    // The font must be settled first: the geometry below is in dialog units, which this pair of
    // base units turns into pixels.
    m_Base = BaseUnitsOf(metrics.horizontalAdvance(QLatin1String(kLetters)), metrics.height());
    auto px = [this](int units) { return UnitsToPixelsX(units, m_Base); };
    auto py = [this](int units) { return UnitsToPixelsY(units, m_Base); };
    setFixedSize(px(kDialogWidthUnits), py(kDialogHeightUnits));

    QWidget* previousStop = nullptr;
    QGroupBox* group = nullptr;
    for (const ControlTemplate& control : kStatusControls) {
        QWidget* widget = nullptr;
        QString text = QString::fromUtf8(control.text);
        switch (control.kind) {
            case ControlKind::kPushButton: {
                auto* button = new QPushButton(text, this);
                // Enter must not press a button: it is the dialog's OK, which does nothing.
                button->setAutoDefault(false);
                int id = control.id;
                connect(button, &QPushButton::clicked, this, [this, id] { Command(id, kButtonClicked); });
                widget = button;
                break;
            }
            case ControlKind::kListBox: {
                m_List = new QListWidget(this);
                m_List->setSelectionMode(QAbstractItemView::SingleSelection);
                m_List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                m_List->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                connect(m_List, &QListWidget::itemDoubleClicked, this,
                        [this] { Command(kIdSignalList, kListDoubleClick); });
                widget = m_List;
                break;
            }
            case ControlKind::kGroupBox:
                group = new QGroupBox(text, this);
                widget = group;
                break;
            case ControlKind::kStaticText: {
                auto* label = new QLabel(this);
                // Names and values come from outside: never read them as markup.
                label->setTextFormat(Qt::PlainText);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setText(text);
                // Static texts must have ids in one of the two row ranges, as the id alone picks
                // the slot: 1302 gives the name of row 2, 1403 the value of row 3.
                Text* slot = control.id < kIdRowValue ? &m_Names[control.id - kIdRowName]
                                                      : &m_Values[control.id - kIdRowValue];
                slot->label = label;
                slot->wanted = slot->shown = control.text;
                widget = label;
                break;
            }
            case ControlKind::kCheckBox: {
                auto* box = new QCheckBox(text, this);
                m_Watch[control.id - kIdWatch] = box;
                widget = box;
                break;
            }
        }
        widget->setGeometry(px(control.x), py(control.y), px(control.width), py(control.height));
        widget->setEnabled(!control.disabled);
        m_Controls[control.id] = widget;
        // Widgets that do not take Tab, such as the labels, are left out of the chain, so a stop
        // is tied to the last one before it that does.
        if (widget->focusPolicy() & Qt::TabFocus) {
            if (previousStop) QWidget::setTabOrder(previousStop, widget);
            previousStop = widget;
        }
    }
    // The rows are drawn over the group's frame, not under it.
    if (group) group->lower();

    // The frame time is rounded to whole milliseconds: 60 Hz gives 16.67, so 17. Without a screen
    // or a usable rate the default of 16 stays, and the floor of 1 keeps a very high rate from
    // giving 0.
    if (QScreen* display = screen(); display && display->refreshRate() > 1.0)
        m_FrameMs = qMax(1, qRound(1000.0 / display->refreshRate()));
    m_FlushTimer.setSingleShot(true);
    connect(&m_FlushTimer, &QTimer::timeout, this, [this] { FlushTexts(); });
}

StatusDialog::~StatusDialog() = default;

// The null check matters at both ends of the dialog's life: the owner attaches the procedure after
// construction and detaches it before destroying it.
void StatusDialog::Command(int id, int notification) {
    if (m_Procedure) m_Procedure->OnCommand(id, notification);
}

void StatusDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Command(kIdOk, kButtonClicked);  // not handled: the dialog stays
            event->accept();
            return;
        // QDialog's own handling of Esc would reject and so close the dialog; taking the key here
        // leaves the decision to the procedure.
        case Qt::Key_Escape:
            Command(kIdCancel, kButtonClicked);
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

StatusDialog::Text* StatusDialog::TextOf(int id) {
    if (id >= kIdRowName && id < kIdRowName + kDisplayRows) return &m_Names[id - kIdRowName];
    if (id >= kIdRowValue && id < kIdRowValue + kDisplayRows) return &m_Values[id - kIdRowValue];
    return nullptr;
}

const StatusDialog::Text* StatusDialog::TextOf(int id) const {
    return const_cast<StatusDialog*>(this)->TextOf(id);
}

// Stores the text and decides when it is painted. The first text, or one that comes a full frame
// after the last flush, is painted at once; otherwise the timer is set for the rest of the frame,
// 12 ms when the last flush was 5 ms ago and a frame is 17. While the timer runs, later texts
// merely replace the stored one, so the latest wins.
void StatusDialog::SetControlText(int id, const char* text) {
    Text* slot = TextOf(id);
    if (!slot) return;  // the dialog changes no other control's text
    slot->wanted = text;
    m_Dirty = true;
    if (m_FlushTimer.isActive()) return;
    qint64 since = m_SinceFlush.isValid() ? m_SinceFlush.elapsed() : m_FrameMs;
    if (since >= m_FrameMs)
        FlushTexts();
    else
        m_FlushTimer.start(static_cast<int>(m_FrameMs - since));
}

// Gives the stored text, which may not be on screen yet, so callers see their own change at once.
std::string StatusDialog::ControlText(int id) const {
    const Text* slot = TextOf(id);
    return slot ? slot->wanted : std::string();
}

void StatusDialog::FlushTexts() {
    // Stopping the timer and restarting the clock makes a direct call count as this frame's flush;
    // a text stored right after it waits for the next frame.
    m_FlushTimer.stop();
    m_SinceFlush.start();
    if (!m_Dirty) return;
    m_Dirty = false;
    for (Text* group : {m_Names, m_Values}) {
        for (int row = 0; row < kDisplayRows; ++row) {
            Text& slot = group[row];
            if (slot.shown == slot.wanted) continue;
            slot.shown = slot.wanted;
            slot.label->setText(
                QString::fromUtf8(slot.shown.data(), static_cast<qsizetype>(slot.shown.size())));
        }
    }
}

void StatusDialog::EnableControl(int id, bool enabled) {
    if (QWidget* widget = Control(id)) widget->setEnabled(enabled);
}

bool StatusDialog::IsChecked(int id) const {
    if (id < kIdWatch || id >= kIdWatch + kDisplayRows) return false;
    return m_Watch[id - kIdWatch]->isChecked();
}

void StatusDialog::AppendListItem(const char* text) {
    QByteArray bytes(text);
    auto* item = new QListWidgetItem(QString::fromUtf8(bytes));
    // The name's own bytes, which the display text may not give back exactly.
    item->setData(Qt::UserRole, bytes);
    m_List->addItem(item);
}

int StatusDialog::ListSelection() const {
    const QList<QListWidgetItem*> selected = m_List->selectedItems();
    return selected.isEmpty() ? -1 : m_List->row(selected.first());
}

std::string StatusDialog::ListItemText(int index) const {
    QListWidgetItem* item = m_List->item(index);
    return item ? item->data(Qt::UserRole).toByteArray().toStdString() : std::string();
}

void StatusDialog::DeleteListItem(int index) {
    QListWidgetItem* item = m_List->item(index);
    if (!item) return;
    // Read before the item is taken, since Qt may then move the selection to a neighbour. takeItem
    // gives up ownership, hence the delete.
    bool wasSelected = item->isSelected();
    delete m_List->takeItem(index);
    // As with any list box, taking out the selected item leaves nothing selected.
    if (wasSelected) m_List->clearSelection();
}

int StatusDialog::ListCount() const {
    return m_List->count();
}

QWidget* StatusDialog::Control(int id) const {
    auto it = m_Controls.find(id);
    return it == m_Controls.end() ? nullptr : it->second;
}
