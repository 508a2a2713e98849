// The standard controls of a dialog template, made as Qt widgets.
#include "platform/ui/internal/ControlFactory.h"
#include "platform/ui/internal/ControlMessages.h"
#include "platform/ui/internal/ControlWidgets.h"
#include "platform/ui/internal/ListControls.h"
#include "platform/ui/internal/ScreenDC.h"
#include "platform/ui/internal/TextConversion.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstdlib>

namespace {

// Chooses the window kind from the class name, ignoring case, and for buttons and statics also
// from the type bits of the style. Those bits are a number, not independent flags, so they are
// masked and compared as a whole. Unlisted button types become push buttons, unlisted static types
// labels, and an unknown class Other, which CreateControl makes a plain widget.
CWindowKind KindOf(const CDialogItem& item) {
    QString name = QString::fromLatin1(item.className ? item.className : "");
    auto is = [&](const char* other) { return name.compare(other, Qt::CaseInsensitive) == 0; };
    if (is(WC_BUTTON)) {
        switch (item.style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return CWindowKind::CheckBox;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return CWindowKind::RadioButton;
        case BS_GROUPBOX:
            return CWindowKind::GroupBox;
        default:
            return CWindowKind::PushButton;
        }
    }
    if (is(WC_STATIC)) {
        switch (item.style & SS_TYPEMASK) {
        case SS_ICON:
            return CWindowKind::Icon;
        case SS_BLACKRECT:
        case SS_GRAYRECT:
        case SS_WHITERECT:
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME:
            return CWindowKind::Frame;
        default:
            return CWindowKind::Label;
        }
    }
    if (is(WC_EDIT))
        return CWindowKind::Edit;
    if (is(WC_LISTBOX))
        return CWindowKind::ListBox;
    if (is(WC_COMBOBOX))
        return CWindowKind::ComboBox;
    return CWindowKind::Other;
}

// Only the horizontal side depends on the style; text starts at the top in each case.
Qt::Alignment StaticAlignment(DWORD style) {
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        return Qt::AlignHCenter | Qt::AlignTop;
    case SS_RIGHT:
        return Qt::AlignRight | Qt::AlignTop;
    default:
        return Qt::AlignLeft | Qt::AlignTop;
    }
}

// Stores the text but does not show it yet: FinishControls calls ApplyLabelText once the label's
// buddy is known.
QWidget* MakeLabel(HWND window, QWidget* parent, const CDialogItem& item) {
    auto* label = new CHost<CLabel>(parent);
    // Otherwise Qt would guess the format and could render text that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(StaticAlignment(item.style));
    DWORD kind = item.style & SS_TYPEMASK;
    // The three plain alignments wrap over several lines; other label types stay on one.
    label->setWordWrap(kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
    label->setFocusPolicy(Qt::NoFocus);
    window->m_text = item.text ? item.text : "";
    return label;
}

// The item's text is the number of the icon resource, with or without a leading '#': "#101" and
// "101" both load icon 101. Text without leading digits makes atoi return 0. If no icon is found,
// the label stays blank and m_icon is not set.
QWidget* MakeIcon(HWND window, QWidget* parent, const CDialogItem& item) {
    auto* label = new CHost<QLabel>(parent);
    window->m_text = item.text ? item.text : "";
    const char* digits = window->m_text.c_str();
    if (*digits == '#')
        ++digits;
    if (HICON icon = LoadIcon(UINT(std::atoi(digits)))) {
        label->setPixmap(icon->pixmap.scaled(32, 32));
        window->m_icon = icon;
    }
    return label;
}

// Makes the four button kinds. They report through Qt's clicked signal, which comes from the user
// or from click() but not from setChecked, so checking a button by message sends the parent no
// BN_CLICKED.
QWidget* MakeButton(HWND window, QWidget* parent, const CDialogItem& item) {
    QString text = FromUtf8(item.text);
    window->m_text = item.text ? item.text : "";
    DWORD type = item.style & BS_TYPEMASK;
    switch (window->m_kind) {
    case CWindowKind::CheckBox: {
        auto* box = new CHost<CCheckBox>(parent, type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE);
        // Lets the box hold the third state; BM_SETCHECK accepts BST_INDETERMINATE only when this
        // is set.
        box->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        box->setText(text);
        QObject::connect(box, &QAbstractButton::clicked, [window] {
            CDispatchScope scope;
            NotifyParent(window, BN_CLICKED);
        });
        return box;
    }
    case CWindowKind::RadioButton: {
        bool automatic = type == BS_AUTORADIOBUTTON;
        auto* radio = new CHost<CRadioButton>(parent, automatic);
        // Qt would otherwise uncheck every other radio button with the same parent. Groups here
        // are bounded by WS_GROUP, so UncheckGroupSiblings does that work instead.
        radio->setAutoExclusive(false);
        radio->setText(text);
        QObject::connect(radio, &QAbstractButton::clicked, [window, automatic] {
            CDispatchScope scope;
            // The handler reads the window's own fields through UncheckGroupSiblings, so the
            // handle must still be valid.
            if (!IsWindow(window))
                return;
            // The siblings are cleared before the parent is told, so its handler already sees the
            // final state of the group. Buttons that are not automatic leave this to the program.
            if (automatic)
                UncheckGroupSiblings(window);
            NotifyParent(window, BN_CLICKED);
        });
        return radio;
    }
    case CWindowKind::GroupBox: {
        auto* group = new CHost<QGroupBox>(text, parent);
        group->setFocusPolicy(Qt::NoFocus);
        return group;
    }
    default: {
        auto* push = new CHost<QPushButton>(text, parent);
        // Enter is the dialog's business (default button), not the toolkit's.
        push->setAutoDefault(false);
        push->setDefault(type == BS_DEFPUSHBUTTON);
        QObject::connect(push, &QAbstractButton::clicked, [window] {
            CDispatchScope scope;
            NotifyParent(window, BN_CLICKED);
        });
        return push;
    }
    }
}

// The text lives in the widget alone; m_text stays unused, and ControlText reads the line edit.
QWidget* MakeEdit(HWND window, QWidget* parent, const CDialogItem& item) {
    auto* edit = new CHost<QLineEdit>(parent);
    edit->setFrame(item.style & WS_BORDER);
    if (item.style & ES_CENTER)
        edit->setAlignment(Qt::AlignHCenter);
    else if (item.style & ES_RIGHT)
        edit->setAlignment(Qt::AlignRight);
    if (item.style & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
    edit->setReadOnly(item.style & ES_READONLY);
    // Set before the signal is connected, so the initial text causes no EN_CHANGE while the dialog
    // is still being built.
    edit->setText(FromUtf8(item.text));
    // Like the platform's edit controls, every change is reported, typed or set.
    QObject::connect(edit, &QLineEdit::textChanged, [window] {
        CDispatchScope scope;
        NotifyParent(window, EN_CHANGE);
    });
    return edit;
}

// Shared by list boxes and the list part of a simple combo box. Without WS_VSCROLL there is no
// vertical bar at all; with it the bar appears when needed, or permanently if LBS_DISABLENOSCROLL
// is also set.
void SetupList(QListWidget* list, DWORD style, bool frame) {
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets Qt measure one row for the whole list, which requires that the rows have equal height.
    list->setUniformItemSizes(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setVerticalScrollBarPolicy(!(style & WS_VSCROLL)           ? Qt::ScrollBarAlwaysOff
                                     : (style & LBS_DISABLENOSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                     : Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                            : Qt::ScrollBarAlwaysOff);
    if (!frame)
        list->setFrameShape(QFrame::NoFrame);
}

QWidget* MakeListBox(HWND window, QWidget* parent, const CDialogItem& item,
                     const CDialogState& dialog) {
    auto* list = new CHost<QListWidget>(parent);
    SetupList(list, item.style, item.style & WS_BORDER);
    // Tab stops are given in dialog units, so the 32 units are scaled to pixels with the dialog's
    // own mapping.
    list->setItemDelegate(new CTabStopDelegate(list, MapDialogX(dialog, 32)));
    window->m_list = MakeListOps(list);
    // The style is read once here: a list created without LBS_NOTIFY keeps quiet about selection
    // changes and double clicks for its whole life.
    bool notify = item.style & LBS_NOTIFY;
    QObject::connect(list, &QListWidget::itemSelectionChanged, [window, notify] {
        CDispatchScope scope;
        if (notify)
            NotifyParent(window, LBN_SELCHANGE);
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, [window, notify] {
        CDispatchScope scope;
        if (notify)
            NotifyParent(window, LBN_DBLCLK);
    });
    return list;
}

// A simple combo box is an edit field over a list that is always visible and gets its own widget;
// the two drop-down types share QComboBox and differ in whether the text can be edited.
QWidget* MakeComboBox(HWND window, QWidget* parent, const CDialogItem& item,
                      const CDialogState& dialog) {
    DWORD type = item.style & CBS_TYPEMASK;
    if (type == CBS_SIMPLE) {
        auto* simple = new CHost<CSimpleCombo>(parent);
        // WS_VSCROLL is added so that the list can scroll even if the template doesn't ask for it.
        SetupList(simple->m_list, item.style | WS_VSCROLL, true);
        simple->m_edit->setAcceptDrops(false);
        window->m_list = MakeListOps(simple);
        QListWidget* list = simple->m_list;
        QObject::connect(list, &QListWidget::itemSelectionChanged, [window, simple, list] {
            CDispatchScope scope;
            // m_silent suppresses both the copy into the edit field and the notification. The
            // handle is tested first because m_silent is read through it.
            if (!IsWindow(window) || window->m_silent)
                return;
            int row = SelectedListRow(list);
            // The edit field is updated before the parent is notified, so a handler that asks for
            // the text gets the new entry. With no row selected the text stays as it was.
            if (row >= 0)
                simple->m_edit->setText(list->item(row)->text());
            NotifyParent(window, CBN_SELCHANGE);
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, [window] {
            CDispatchScope scope;
            NotifyParent(window, CBN_DBLCLK);
        });
        // textEdited is emitted for typing but not for setText, so copying a list entry or setting
        // the text by message sends no CBN_EDITCHANGE.
        QObject::connect(simple->m_edit, &QLineEdit::textEdited, [window] {
            CDispatchScope scope;
            NotifyParent(window, CBN_EDITCHANGE);
        });
        return simple;
    }
    auto* combo = new CHost<QComboBox>(parent);
    combo->setEditable(type == CBS_DROPDOWN);
    // By default Qt adds typed text to the list when Enter is pressed; here the entries change
    // only through the program.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Only an editable combo box has a line edit. The default completer is removed because it
    // would extend what the user types, and drops are refused here because the setting on the
    // outer widget doesn't cover this child.
    if (QLineEdit* edit = combo->lineEdit()) {
        edit->setCompleter(nullptr);
        edit->setAcceptDrops(false);
        QObject::connect(edit, &QLineEdit::textEdited, [window] {
            CDispatchScope scope;
            NotifyParent(window, CBN_EDITCHANGE);
        });
    }
    // The template's height covers the closed box and the open list, so the rest after the box is
    // divided into rows. With 100 pixels left and rows of 18, five entries show. Both limits of 1
    // matter: one prevents a division by zero, the other keeps a row visible when the template
    // leaves no room.
    int listHeight = MapDialogY(dialog, item.cy) - combo->sizeHint().height();
    int itemHeight = QFontMetrics(parent->font()).height() + 2;
    combo->setMaxVisibleItems(std::max(1, listHeight / std::max(1, itemHeight)));
    window->m_list = MakeListOps(combo);
    // activated comes only from a choice by the user, also when the same entry is picked again; a
    // selection set by the program is not reported.
    QObject::connect(combo, &QComboBox::activated, [window] {
        CDispatchScope scope;
        NotifyParent(window, CBN_SELCHANGE);
    });
    return combo;
}

} // namespace

// Registers the window first, then builds its widget, links the two, and finally applies focus,
// geometry and state. The Make functions need the registered handle because their signal handlers
// capture it.
HWND CreateControl(HWND dialog, const CDialogItem& item) {
    QWidget* parent = dialog->m_widget;
    const CDialogState& state = *dialog->m_dialog;
    CWindowKind kind = KindOf(item);
    HWND window = RegisterWindow(std::make_unique<CPlatformWindow>(kind, item.style, item.id));
    window->m_parent = dialog;
    // The order of m_children is the template's order, and it carries meaning:
    // UncheckGroupSiblings finds radio groups by it and FinishControls finds a label's buddy.
    dialog->m_children.push_back(window);

    QWidget* widget = nullptr;
    switch (kind) {
    case CWindowKind::Label:
        widget = MakeLabel(window, parent, item);
        break;
    case CWindowKind::Icon:
        widget = MakeIcon(window, parent, item);
        break;
    case CWindowKind::Frame:
        widget = new CHost<CStaticFrame>(parent, item.style & SS_TYPEMASK);
        window->m_text = item.text ? item.text : "";
        break;
    case CWindowKind::PushButton:
    case CWindowKind::CheckBox:
    case CWindowKind::RadioButton:
    case CWindowKind::GroupBox:
        widget = MakeButton(window, parent, item);
        break;
    case CWindowKind::Edit:
        widget = MakeEdit(window, parent, item);
        break;
    case CWindowKind::ListBox:
        widget = MakeListBox(window, parent, item, state);
        break;
    case CWindowKind::ComboBox:
        widget = MakeComboBox(window, parent, item, state);
        break;
    default:
        widget = new CHost<QWidget>(parent);
        window->m_text = item.text ? item.text : "";
        break;
    }
    window->m_widget = widget;
    // The cast result is used unchecked, so every widget made above has to be a CHost, which
    // provides the link from the widget back to its window.
    dynamic_cast<CHostLink*>(widget)->m_window = window;
    // Files dropped anywhere on a dialog go to the dialog, not into a text field.
    widget->setAcceptDrops(false);

    bool takesInput = kind == CWindowKind::Edit || kind == CWindowKind::ListBox ||
                      kind == CWindowKind::ComboBox || kind == CWindowKind::PushButton ||
                      kind == CWindowKind::CheckBox || kind == CWindowKind::RadioButton;
    // WS_TABSTOP allows focus by Tab and by click. Without it an input control can still be
    // clicked into but is skipped by Tab, and labels, icons, frames and group boxes take no focus.
    if (item.style & WS_TABSTOP)
        widget->setFocusPolicy(Qt::StrongFocus);
    else
        widget->setFocusPolicy(takesInput ? Qt::ClickFocus : Qt::NoFocus);

    int height = MapDialogY(state, item.cy);
    if (kind == CWindowKind::ComboBox && (item.style & CBS_TYPEMASK) != CBS_SIMPLE)
        height = widget->sizeHint().height(); // the template's height includes the list
    widget->setGeometry(MapDialogX(state, item.x), MapDialogY(state, item.y),
                        MapDialogX(state, item.cx), height);
    widget->setEnabled(!(item.style & WS_DISABLED));
    widget->setVisible(item.style & WS_VISIBLE);
    return window;
}

// Must run after the last CreateControl, since a buddy is the child that directly follows the
// label, whatever its kind. A label at the end of the list gets no buddy, but its text is still
// applied.
void FinishControls(HWND dialog) {
    const auto& children = dialog->m_children;
    for (size_t i = 0; i < children.size(); ++i) {
        HWND control = children[i];
        if (control->m_kind != CWindowKind::Label)
            continue;
        if (i + 1 < children.size())
            control->m_buddy = children[i + 1]->m_widget;
        ApplyLabelText(control);
    }
}
