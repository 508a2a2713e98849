// Dialogs: built from templates in dialog units, their default handling and keys, and the
// CDialog class.
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogItems.h"

#include "platform/ui/App.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/internal/ControlFactory.h"
#include "platform/ui/internal/ControlWidgets.h"
#include "platform/ui/internal/DialogMnemonics.h"
#include "platform/ui/internal/PlatformWindow.h"
#include "platform/ui/internal/ScreenDC.h"
#include "platform/ui/internal/TextConversion.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>

#include <optional>
#include <utility>

namespace {

// Turns dialog templates into Qt windows and gives them their default behaviour.
// CreateDialogWindow registers a record and widget, measures the font into the dialog's
// CDialogState, creates the controls and sends WM_INITDIALOG. An application-wide event filter
// then turns dialog keys into WM_COMMAND messages, and DialogProc supplies the default answers to
// messages. For a modal dialog, DoModal runs a nested event loop, and EndDialog stores the result
// in the shared state and stops that loop. The base units must be measured before a dialog unit is
// mapped to pixels.
std::optional<std::pair<COLORREF, COLORREF>> g_dialogColours;

// The templates' 8-point faces of the old desktop are its sans-serif face here.
QFont DialogFont(const CDialogTemplate& dialog) {
    QString face = FromUtf8(dialog.faceName).trimmed();
    const char* sansFaces[] = {"MS Sans Serif", "Helv", "MS Shell Dlg", "MS Shell Dlg 2", "System"};
    bool sans = face.isEmpty();
    for (const char* name : sansFaces)
        sans = sans || face.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    QFont font;
    font.setFamilies({sans ? QStringLiteral("sans-serif") : face});
    font.setStyleHint(QFont::SansSerif);
    // A zero or negative size in the template falls back to 8 points.
    font.setPointSize(dialog.pointSize > 0 ? dialog.pointSize : 8);
    return font;
}

// Pixel units behind MapDialogX and MapDialogY. Dividing by 26 first gives twice the average
// letter width, and adding 1 before halving rounds it: 390 pixels for the 52 letters give 15, then
// 8.
void ComputeBaseUnits(const QFont& font, CDialogState& state) {
    QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    state.baseX = (width / 26 + 1) / 2; // the average of the 52 letters, rounded
    state.baseY = metrics.height();
}

Qt::WindowFlags WindowFlagsFor(DWORD style, bool modal) {
    Qt::WindowFlags flags = (modal || (style & DS_MODALFRAME)) ? Qt::Dialog : Qt::Window;
    // With this hint Qt adds no default title bar or buttons, so the window has just those that
    // the style bits below ask for.
    flags |= Qt::CustomizeWindowHint;
    // WS_CAPTION is more than one bit, so the whole value is compared; a border bit alone must not
    // bring a title bar.
    if ((style & WS_CAPTION) == WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

// Walks the dialog's children, so it has to run after the controls are created. Without a call to
// SetDialogBkColor the desktop's palette stays.
void ApplyDialogColours(QWidget* widget, HWND dialog) {
    if (!g_dialogColours)
        return;
    QColor background = ToQColor(g_dialogColours->first);
    QColor text = ToQColor(g_dialogColours->second);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    for (HWND control : dialog->m_children) {
        if (control->m_kind != CWindowKind::CheckBox &&
            control->m_kind != CWindowKind::RadioButton && control->m_kind != CWindowKind::GroupBox)
            continue;
        QPalette own = control->m_widget->palette();
        own.setColor(QPalette::ButtonText, text);
        own.setColor(QPalette::WindowText, text);
        control->m_widget->setPalette(own);
    }
}

// The first enabled, unhidden control with WS_TABSTOP, or null. It runs before the dialog is
// shown, so it asks isHidden, the control's own state; isVisible would still be false for each of
// them.
HWND FirstTabStop(HWND dialog) {
    for (HWND control : dialog->m_children) {
        if (!(control->m_style & WS_TABSTOP) || !control->m_widget)
            continue;
        if (control->m_widget->isHidden() || !control->m_widget->isEnabled())
            continue;
        return control;
    }
    return nullptr;
}

// Sends the command as a click, with the ID in the low word and BN_CLICKED in the high word. A
// dialog without such a control still gets the command, with a null control handle.
void SendCommand(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), LPARAM(control));
}

// A focused push button wins over the default one. Otherwise the default ID is used, with 0
// meaning none and giving IDOK. A disabled button swallows the key, while an ID without a control
// is still sent.
void PressEnter(HWND dialog, HWND focus) {
    if (focus && focus->m_parent == dialog && focus->m_kind == CWindowKind::PushButton) {
        SendCommand(dialog, focus->m_id);
        return;
    }
    int id = dialog->m_dialog->defaultId ? dialog->m_dialog->defaultId : IDOK;
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button))
        return;
    SendCommand(dialog, id);
}

// Serves both Esc and WM_CLOSE, so disabling the Cancel button also stops the dialog from being
// closed by its title bar.
void PressEscape(HWND dialog) {
    HWND button = GetDlgItem(dialog, IDCANCEL);
    if (button && !IsWindowEnabled(button))
        return;
    SendCommand(dialog, IDCANCEL);
}

// Alt (Shift allowed) and a letter, digit or other character key.
bool IsMnemonicKey(int key, Qt::KeyboardModifiers modifiers) {
    // Qt's key codes between Space and Escape are character codes; the function keys and other
    // special keys start at Escape. Space is left out because Alt+Space opens the system menu.
    return (modifiers & ~Qt::ShiftModifier) == Qt::AltModifier && key > Qt::Key_Space &&
           key < Qt::Key_Escape;
}

// The dialog manager's first focus selects an edit field's whole text, so that typing
// replaces it; the focus that Tab and the mnemonics give does the same.
void GiveFirstFocus(HWND control) {
    SetFocus(control);
    if (QLineEdit* edit = LineEditOf(control))
        edit->selectAll();
}

// The dialog keys, ahead of the focused control.
class CDialogKeys : public QObject {
public:
    using QObject::QObject;

protected:
    // Sees the events of the whole application, so it first narrows them to key events inside a
    // dialog's top-level widget. Qt sends ShortcutOverride ahead of a key press; accepting it
    // makes the key arrive as a normal KeyPress instead of firing a shortcut. Returning true keeps
    // the event from the focused control.
    bool eventFilter(QObject* watched, QEvent* event) override {
        bool press = event->type() == QEvent::KeyPress;
        if ((!press && event->type() != QEvent::ShortcutOverride) || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* top = widget->window();
        HWND dialog = WindowFromWidget(top);
        if (!dialog || !dialog->m_dialog || dialog->m_widget != top)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is dropped so that Enter on the keypad counts as an unmodified key.
        Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        // The dialog's mnemonics are its own, searched from the focus: the toolkit's
        // shortcuts, searched from the top, are overridden for them.
        if (IsMnemonicKey(key->key(), modifiers)) {
            // The command may destroy the dialog; the scope keeps its record until the handling is
            // over.
            CDispatchScope scope;
            if (!DialogMnemonic(dialog, key->key(), press))
                return false;
            key->accept();
            return true;
        }
        // Apart from mnemonics, the keys act on the press alone; acting on the override as well
        // would send the command twice.
        if (!press)
            return false;
        CDispatchScope scope;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (modifiers != Qt::NoModifier)
                return false;
            PressEnter(dialog, WindowFromWidget(widget));
            return true;
        case Qt::Key_Escape:
            if (modifiers != Qt::NoModifier)
                return false;
            PressEscape(dialog);
            return true;
        case Qt::Key_Space:
            if (modifiers != Qt::AltModifier || !(dialog->m_style & WS_SYSMENU))
                return false;
            OpenSystemMenu(dialog, top->mapToGlobal(QPoint(0, 0)));
            return true;
        case Qt::Key_F4:
            if (modifiers != Qt::AltModifier)
                return false;
            SendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        default:
            return false;
        }
    }
};

// The filter belongs to the application object and is deleted with it. QPointer then turns null,
// so InstallDialogKeys can install a new one for a later application object.
QPointer<CDialogKeys> g_dialogKeys;

// Brackets the creation of an object's window. The destructor calls EndCreate on each way out of
// the scope, and copying is barred because a copy would call it a second time.
class CCreating {
public:
    explicit CCreating(CWnd* object) : m_object(object) { CWindowObjects::BeginCreate(object); }
    ~CCreating() { CWindowObjects::EndCreate(m_object); }
    CCreating(const CCreating&) = delete;
    CCreating& operator=(const CCreating&) = delete;

private:
    CWnd* m_object;
};

} // namespace

// The units are discarded; what the call leaves behind is that Qt has already looked up and
// measured the default dialog font.
void LoadDialogFont() {
    const CDialogTemplate none{};
    CDialogState state;
    ComputeBaseUnits(DialogFont(none), state);
}

void SetDialogBkColor(COLORREF background, COLORREF text) {
    g_dialogColours = std::make_pair(background, text);
}

// A horizontal unit is a quarter of baseX, rounded to the nearest pixel: with baseX 7, 9 units are
// 63 / 4 = 15.75, so 16 pixels.
int MapDialogX(const CDialogState& dialog, int x) {
    return MulDiv(int16_t(x), int16_t(dialog.baseX), 4);
}

// A vertical unit is an eighth of baseY: with baseY 15, 14 units are 210 / 8 = 26.25, so 26
// pixels.
int MapDialogY(const CDialogState& dialog, int y) {
    return MulDiv(int16_t(y), int16_t(dialog.baseY), 8);
}

// Accepts the dialog itself or a direct child; a window nested deeper gives null.
HWND DialogOf(HWND window) {
    if (!IsWindow(window))
        return nullptr;
    if (window->m_dialog)
        return window;
    if (window->m_parent && window->m_parent->m_dialog)
        return window->m_parent;
    return nullptr;
}

void InstallDialogKeys() {
    if (g_dialogKeys || !qApp)
        return;
    g_dialogKeys = new CDialogKeys(qApp);
    qApp->installEventFilter(g_dialogKeys);
}

// Shared by Create and DoModal. It returns null without a QApplication, or when the WM_INITDIALOG
// handler destroys the window. A modal dialog comes back hidden, for DoModal to show.
HWND CreateDialogWindow(const CDialogTemplate& dialog, HWND owner, CWnd* object, bool modal) {
    if (!qApp)
        return nullptr;
    InstallDialogKeys();
    CDispatchScope scope;
    // A stale owner handle counts as no owner, and the dialog is then placed on the primary
    // screen.
    if (!IsWindow(owner))
        owner = nullptr;
    QWidget* ownerWidget = owner ? owner->m_widget.data() : nullptr;

    auto record = std::make_unique<CPlatformWindow>(CWindowKind::Dialog, dialog.style, 0);
    record->m_dialog = std::make_unique<CDialogState>();
    record->m_dialog->modal = modal;
    record->m_dialog->result = -1; // destroyed without EndDialog
    record->m_owner = owner;
    record->m_text = dialog.caption ? dialog.caption : "";
    auto* widget = new CHost<QWidget>(ownerWidget, WindowFlagsFor(dialog.style, modal));
    HWND window = RegisterWindow(std::move(record));
    window->m_widget = widget;
    widget->m_window = window;
    CDialogState& state = *window->m_dialog;

    QFont font = DialogFont(dialog);
    widget->setFont(font);
    ComputeBaseUnits(font, state);
    widget->setWindowTitle(FromUtf8(dialog.caption));
    // A modal dialog disables its owner, not every window: the help viewer that its Help
    // or Copyright button opens stays usable while it is open.
    if (modal)
        widget->setWindowModality(ownerWidget ? Qt::WindowModal : Qt::ApplicationModal);
    // The object is attached before WM_INITDIALOG is sent, so that the message reaches its
    // OnInitDialog with m_hWnd already set.
    if (object) {
        window->m_object = object;
        object->m_hWnd = window;
        CWindowObjects::SetCreatedWindow(object);
    }

    for (const CDialogItem& item : dialog.items) {
        HWND control = CreateControl(window, item);
        DWORD type = item.style & BS_TYPEMASK;
        // The first default push button in the template wins; later ones do not replace it.
        if (control->m_kind == CWindowKind::PushButton && type == BS_DEFPUSHBUTTON &&
            !state.defaultId)
            state.defaultId = item.id;
    }
    FinishControls(window);
    ApplyDialogColours(widget, window);

    widget->setFixedSize(MapDialogX(state, dialog.cx), MapDialogY(state, dialog.cy));
    QRect area(0, 0, 800, 600);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Template positions count from the owner's client corner, or from the corner of the usable
    // screen area when there is no owner.
    QPoint origin = ownerWidget ? ownerWidget->mapToGlobal(QPoint(0, 0)) : area.topLeft();
    QPoint position = origin + QPoint(MapDialogX(state, dialog.x), MapDialogY(state, dialog.y));
    // DS_CENTER overrides the template's position. On the 800 by 600 fallback area, whose centre
    // is (399, 299), a 200 by 100 dialog goes to (299, 249).
    if (dialog.style & DS_CENTER) {
        QRect around = ownerWidget ? ownerWidget->frameGeometry() : area;
        position = around.center() - QPoint(widget->width() / 2, widget->height() / 2);
    }
    widget->move(position);
    state.building = false;
    UpdateIniWatcher();

    // Picked before the handler runs, so it is tested again below in case the handler destroyed
    // that control.
    HWND first = FirstTabStop(window);
    LRESULT focus = SendMessage(window, WM_INITDIALOG, WPARAM(first), 0);
    // The handler may have destroyed the dialog, so nothing below may touch it before this test. A
    // zero answer means that the handler has placed the focus itself.
    if (!IsWindow(window))
        return nullptr;
    if (focus && IsWindow(first))
        GiveFirstFocus(first);
    if (!modal && (dialog.style & WS_VISIBLE))
        ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

// Default answers for a window whose m_dialog is set. WM_INITDIALOG answers TRUE, which asks for
// the first focus, and commands that arrive here are dropped.
LRESULT DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    CDialogState& state = *dialog->m_dialog;
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        return 0;
    case DM_GETDEFID:
        // The ID is in the low word and DC_HASDEFID in the high word, so that a caller can tell a
        // default button from the plain 0 for none.
        return state.defaultId ? MAKELONG(WORD(state.defaultId), DC_HASDEFID) : 0;
    case DM_SETDEFID: {
        auto id = int(WORD(wParam));
        if (id == state.defaultId)
            return TRUE;
        HWND old = GetDlgItem(dialog, state.defaultId);
        if (old && old->m_kind == CWindowKind::PushButton)
            SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        // Stored even when no push button has this ID; Enter then sends that ID as a command. The
        // old button is restyled first, so two buttons do not look like the default at once.
        state.defaultId = id;
        HWND now = GetDlgItem(dialog, id);
        if (now && now->m_kind == CWindowKind::PushButton)
            SendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        return TRUE;
    }
    case WM_CLOSE:
        // Closing does not destroy the window here; the handler of IDCANCEL decides what happens.
        PressEscape(dialog);
        return 0;
    case WM_SETTEXT:
        dialog->m_text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        if (dialog->m_widget)
            dialog->m_widget->setWindowTitle(FromUtf8(dialog->m_text.c_str()));
        return TRUE;
    default:
        return CommonProc(dialog, message, wParam, lParam);
    }
}

// Records the result and stops the loop, but leaves the window to DoModal. Called again before the
// run is over, it replaces the result.
BOOL EndDialog(HWND dialog, int result) {
    if (!IsWindow(dialog) || !dialog->m_dialog || !dialog->m_dialog->modal)
        return FALSE;
    CDialogState& state = *dialog->m_dialog;
    state.ended = true;
    state.result = result;
    // There is no loop yet when this is called from OnInitDialog; the ended flag then makes
    // DoModal skip its loop.
    if (state.loop)
        state.loop->exit();
    return TRUE;
}

// --- CDialog ----------------------------------------------------------------------------

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_templateId = templateId;
    m_pParentWnd = parent;
    if (m_hWnd)
        return FALSE;
    const CDialogTemplate* dialog = FindDialogTemplate(templateId);
    if (!dialog)
        return FALSE;
    // A parent that is a control or child window is replaced by its top-level window as the owner.
    HWND owner = parent ? TopLevelOf(parent->m_hWnd) : nullptr;
    HWND window = nullptr;
    {
        CCreating creating(this);
        window = CreateDialogWindow(*dialog, owner, this, false);
    }
    return window && IsWindow(window) ? TRUE : FALSE;
}

// Blocks the caller in a nested event loop, while other events are still handled. It gives -1 when
// the object already has a window, the template is unknown or the window does not survive its
// initialisation.
int CDialog::DoModal() {
    if (m_hWnd)
        return -1;
    const CDialogTemplate* dialog = FindDialogTemplate(m_templateId);
    if (!dialog)
        return -1;
    HWND owner = m_pParentWnd ? TopLevelOf(m_pParentWnd->m_hWnd) : nullptr;
    if (!owner && AfxGetApp() && AfxGetApp()->m_pMainWnd)
        owner = TopLevelOf(AfxGetApp()->m_pMainWnd->m_hWnd);
    CDispatchScope scope; // keeps the dialog's record until its result is read
    HWND window = nullptr;
    {
        // The inner scope ends the creation bracket before the loop starts, so it does not stay
        // open while the dialog runs.
        CCreating creating(this);
        window = CreateDialogWindow(*dialog, owner, this, true);
    }
    if (!window || !IsWindow(window))
        return -1;
    CDialogState& state = *window->m_dialog;
    // If EndDialog was called during initialisation, the dialog is not shown and its result is
    // returned at once.
    if (!state.ended) {
        ::ShowWindow(window, SW_SHOWNORMAL);
        QEventLoop loop;
        state.loop = &loop;
        loop.exec(QEventLoop::DialogExec);
        // The loop lives on this stack frame, so the pointer must be cleared before the frame's
        // block ends; a later EndDialog would otherwise use a dead loop.
        state.loop = nullptr;
    }
    // Read before the window is destroyed. It is still -1 if the window went away without
    // EndDialog.
    int result = state.result;
    if (IsWindow(window))
        ::DestroyWindow(window);
    return result;
}

void CDialog::EndDialog(int result) {
    ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog() {
    return TRUE;
}

// The answer of OnInitDialog goes straight back to CreateDialogWindow, where a nonzero value gives
// the first control the focus.
LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG)
        return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

// Enter, Esc and WM_CLOSE come through here as well, since they are sent as clicks. An override
// should pass IDs it does not handle to this method, or OnOK and OnCancel are no longer reached.
BOOL CDialog::OnCommand(UINT id, UINT notifyCode) {
    if (notifyCode != BN_CLICKED)
        return FALSE;
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

// EndDialog has no effect on a modeless dialog, so one that should close on Esc or WM_CLOSE must
// override this and destroy its window.
void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}
