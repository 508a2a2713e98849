// The window registry, message sending, and what all windows share.
#include "platform/ui/Window.h"

#include "platform/ui/App.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/internal/ControlMessages.h"
#include "platform/ui/internal/PlatformWindow.h"
#include "platform/ui/internal/ScreenDC.h"
#include "platform/ui/internal/TextConversion.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <unordered_set>

namespace {

// Owns the live records. An HWND is the raw address of a record, and the unique_ptr keeps that
// address stable while the vector grows or shrinks.
std::vector<std::unique_ptr<CPlatformWindow>> g_windows; // live, in creation order
// The same handles as g_windows, kept for lookup by address: a stale handle can be tested without
// being dereferenced.
std::unordered_set<HWND> g_live;
// A record waits here after leaving the registry, because calls further up the stack may still use
// its pointer.
std::vector<std::unique_ptr<CPlatformWindow>> g_destroyed; // freed when no dispatch runs
// Number of CDispatchScope objects alive; nested messages raise it above 1.
int g_dispatchDepth = 0;

// The widget outlives its window until deleteLater takes effect, so the back pointer is cleared to
// keep WindowFromWidget from finding the dead record. A widget already gone gives a null cast and
// nothing happens.
void Unlink(HWND window) {
    if (auto* link = dynamic_cast<CHostLink*>(window->m_widget.data()))
        link->m_window = nullptr;
}

void SendDestroy(HWND window) {
    SendMessage(window, WM_DESTROY);
    // A copy, since a WM_DESTROY handler may change the child list; IsWindow then skips a child
    // that has gone in the meantime.
    std::vector<HWND> children = window->m_children;
    for (HWND child : children)
        if (IsWindow(child))
            SendDestroy(child);
}

// Children first, then the window itself: WM_NCDESTROY, detach, leave the registry.
void FinishDestroy(HWND window) {
    std::vector<HWND> children = window->m_children;
    for (HWND child : children)
        if (IsWindow(child))
            FinishDestroy(child);
    // Must come before the handle leaves g_live, because RouteMessage drops messages to windows
    // that are not registered.
    SendMessage(window, WM_NCDESTROY);
    CWindowObjects::Detach(window);
    Unlink(window);
    window->m_alive = false;
    g_live.erase(window);
    auto it = std::find_if(g_windows.begin(), g_windows.end(),
                           [window](const auto& entry) { return entry.get() == window; });
    if (it != g_windows.end()) {
        // Moving the unique_ptr leaves the record at its address, so the raw handle can still be
        // read until the outermost dispatch scope ends.
        g_destroyed.push_back(std::move(*it));
        g_windows.erase(it);
    }
}

// Marks the whole subtree before any destroy message goes out, so a handler that calls
// DestroyWindow on the window or a descendant gets FALSE instead of starting a second teardown.
void MarkDestroying(HWND window) {
    window->m_destroying = true;
    for (HWND child : window->m_children)
        MarkDestroying(child);
}

} // namespace

CPlatformWindow::CPlatformWindow(CWindowKind kind, DWORD style, int id)
    : m_kind(kind), m_style(style), m_id(id) {}

CPlatformWindow::~CPlatformWindow() {
    // The device context was built on the painter, so it goes first; then a painter left open by a
    // BeginPaint without EndPaint is ended.
    m_paintDC.reset();
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

// A scroll area shows its contents in its viewport, so painting, updates and the client size must
// refer to that inner widget. The result is null once the widget is gone.
QWidget* CPlatformWindow::PaintTarget() const {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_widget.data()))
        return area->viewport();
    return m_widget.data();
}

LRESULT CPlatformWindow::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_kind == CWindowKind::Dialog)
        return DialogProc(this, message, wParam, lParam);
    return ControlProc(this, message, wParam, lParam);
}

CDispatchScope::CDispatchScope() {
    ++g_dispatchDepth;
}

// Only the outermost scope frees destroyed records: with two nested scopes the count goes 2, 1, 0,
// and the records are released at 0.
CDispatchScope::~CDispatchScope() {
    if (--g_dispatchDepth == 0)
        FreeDestroyedWindows();
}

// Takes ownership and returns the record's address as the handle. From here on IsWindow accepts
// it.
HWND RegisterWindow(std::unique_ptr<CPlatformWindow> window) {
    HWND handle = window.get();
    g_windows.push_back(std::move(window));
    g_live.insert(handle);
    return handle;
}

// Climbs from a widget to the nearest one linked to a live window, so an inner part of a control
// resolves to the control. The climb ends at the first widget that is a window itself, after
// checking its link; a separate popup thus does not resolve to the window behind it.
HWND WindowFromWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* link = dynamic_cast<const CHostLink*>(w))
            if (link->m_window && IsWindow(link->m_window))
                return link->m_window;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// Returns a snapshot in creation order, so callers can destroy windows while looping over it.
std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> result;
    for (const auto& window : g_windows)
        if (window->IsTopLevel())
            result.push_back(window.get());
    return result;
}

void FreeDestroyedWindows() {
    if (g_dispatchDepth == 0)
        g_destroyed.clear();
}

void DestroyAllWindows() {
    // Destroying one window also destroys the windows it owns, so later handles in the snapshot
    // may be dead already; DestroyWindow refuses those.
    for (HWND window : TopLevelWindows())
        DestroyWindow(window);
    FreeDestroyedWindows();
}

// Follows parents but not owners: for a control in an owned dialog the result is the dialog, not
// the dialog's owner.
HWND TopLevelOf(HWND window) {
    if (!IsWindow(window))
        return nullptr;
    while (window->m_parent)
        window = window->m_parent;
    return window;
}

QWidget* MainWindowWidget() {
    CWinApp* app = AfxGetApp();
    if (!app || !app->m_pMainWnd || !IsWindow(app->m_pMainWnd->m_hWnd))
        return nullptr;
    return app->m_pMainWnd->m_hWnd->m_widget.data();
}

LRESULT RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     const std::function<void()>& qtDefault) {
    if (!IsWindow(window))
        return 0;
    CDispatchScope scope; // keeps the record allocated even if the window is destroyed
    // The frame tells RunQtDefault which message is being handled and which toolkit action belongs
    // to it. It points at the caller's function without copying it, which holds because the frame
    // is popped before this call returns. A nested message to the same window pushes its own frame
    // on top.
    window->m_frames.push_back({message, wParam, lParam, qtDefault ? &qtDefault : nullptr, false});
    // A window object gets the message first and decides whether the default handling runs;
    // without one the default runs directly.
    LRESULT result = window->m_object ? window->m_object->WindowProc(message, wParam, lParam)
                                      : window->DefaultProc(message, wParam, lParam);
    window->m_frames.pop_back();
    return result;
}

// Runs the toolkit's own handling for the message on top of the window's frame stack, at most once
// per frame. It returns false when the message differs, no action was supplied or the action has
// already run.
bool RunQtDefault(HWND window, UINT message) {
    if (window->m_frames.empty())
        return false;
    CMessageFrame& frame = window->m_frames.back();
    if (frame.message != message || !frame.qtDefault || frame.qtDefaultDone)
        return false;
    // Set before the call, because the action may send further messages to this window and come
    // back here; the frame is not touched afterwards.
    frame.qtDefaultDone = true;
    (*frame.qtDefault)();
    return true;
}

// Reports a control event to its parent as WM_COMMAND. Nothing is sent while the control is
// silenced or the dialog is still being built, so filling in initial values does not look like
// user input.
void NotifyParent(HWND control, UINT code) {
    if (!IsWindow(control) || control->m_silent || !control->m_parent)
        return;
    HWND dialog = control->m_parent;
    if (dialog->m_dialog && dialog->m_dialog->building)
        return;
    // The id is the low word and the code the high word: id 5 with code 2 gives 0x00020005. Ids
    // above 16 bits lose their upper part.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(WORD(control->m_id), WORD(code)), LPARAM(control));
}

// Fallback handling for messages that need nothing specific to the kind of window. Unknown
// messages return 0.
LRESULT CommonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Has an effect only if the message arrived with a toolkit action; one sent through
        // SendMessage carries none.
        RunQtDefault(window, message);
        return 0;
    case WM_SETTEXT:
        // A null text is stored as an empty one.
        window->m_text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        return TRUE;
    case WM_GETTEXT:
        return CopyText(window->m_text, reinterpret_cast<char*>(lParam), int(wParam));
    case WM_GETTEXTLENGTH:
        return LRESULT(window->m_text.size());
    case WM_SYSCOMMAND:
        return DefaultSysCommand(window, UINT(wParam));
    case WM_CLOSE:
        // A child window ignores the request; only a top-level window is destroyed by it.
        if (window->IsTopLevel())
            DestroyWindow(window);
        return 0;
    case WM_DROPFILES:
        DragFinish(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_QUERYDRAGICON:
        return LRESULT(window->m_icon);
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND:
        // Reports the background as done, since the toolkit paints it.
        return TRUE;
    default:
        return 0;
    }
}

// --- the window calls -------------------------------------------------------------------

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The empty function means there is no toolkit action, so RunQtDefault returns false for this
    // frame.
    return RouteMessage(window, message, wParam, lParam, {});
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window))
        return 0;
    CDispatchScope scope;
    // No new frame is pushed. When a window object passes on the message it is handling,
    // RunQtDefault therefore still finds that message's frame and its toolkit action.
    return window->DefaultProc(message, wParam, lParam);
}

BOOL IsWindow(HWND window) {
    // Only compares the address, so null and stale handles may be passed.
    return window && g_live.count(window) ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND window) {
    if (!IsWindow(window) || window->m_destroying)
        return FALSE;
    // Keeps the record readable through the steps below, which still use it after FinishDestroy
    // has taken it out of the registry.
    CDispatchScope scope;
    // Owned windows are top-level and not in m_children, so they are sought out by owner and
    // destroyed first, while this window is still registered.
    for (HWND owned : TopLevelWindows())
        if (owned->m_owner == window)
            DestroyWindow(owned);
    MarkDestroying(window);
    // If the dialog is running a loop of its own, that loop is told to exit, since its window is
    // going away.
    if (CDialogState* dialog = window->m_dialog.get()) {
        dialog->ended = true;
        if (dialog->loop)
            dialog->loop->exit();
    }
    bool topLevel = window->IsTopLevel();
    // A QPointer turns null if a handler deletes the widget during the messages below, which the
    // later check relies on.
    QPointer<QWidget> widget = window->m_widget;
    SendDestroy(window);
    FinishDestroy(window);
    // Only the root of the destroyed subtree is removed from a parent's list, because the
    // descendants' parents are destroyed along with them.
    if (HWND parent = window->m_parent) {
        auto& siblings = parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    if (widget) {
        widget->hide();
        // Deletion is deferred to the event loop, since this call may come from one of the
        // widget's own event handlers.
        widget->deleteLater();
    }
    if (topLevel)
        UpdateIniWatcher();
    return TRUE;
}

BOOL ShowWindow(HWND window, int16_t command) {
    if (!IsWindow(window) || !window->m_widget)
        return FALSE;
    QWidget* widget = window->m_widget;
    BOOL wasVisible = widget->isVisible() ? TRUE : FALSE;
    // For a child window each command except SW_HIDE simply shows it; minimizing and maximizing
    // apply to top-level windows.
    if (!window->IsTopLevel()) {
        widget->setVisible(command != SW_HIDE);
        return wasVisible;
    }
    // Without a display a minimized window is still painted, for nobody: it paints
    // nothing until it is shown again (what it shows is drawn on request all the same).
    const bool minimize =
        command == SW_SHOWMINIMIZED || command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE;
    if (!HasDisplay() && command != SW_HIDE)
        widget->setUpdatesEnabled(!minimize);
    switch (command) {
    case SW_HIDE:
        widget->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        widget->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        widget->showMaximized();
        widget->activateWindow();
        break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        // The attribute is set just for this show, so that a later SW_SHOW is not affected by it.
        widget->setAttribute(Qt::WA_ShowWithoutActivating);
        widget->show();
        widget->setAttribute(Qt::WA_ShowWithoutActivating, false);
        break;
    case SW_SHOW:
        widget->show();
        widget->activateWindow();
        break;
    default: // SW_SHOWNORMAL, SW_RESTORE
        widget->showNormal();
        if (HasDisplay()) // offscreen, there is no stacking order to change
            widget->raise();
        widget->activateWindow();
        break;
    }
    return wasVisible;
}

BOOL IsIconic(HWND window) {
    if (!IsWindow(window) || !window->m_widget || !window->IsTopLevel())
        return FALSE;
    QWidget* widget = window->m_widget;
    if (!widget->isMinimized())
        return FALSE;
    // Minimizing is only a request to the window manager; without one (a bare X server)
    // the window stays on the screen, showing its contents, and is not iconic. A window the
    // manager really iconified is unmapped. Offscreen, the state is all there is.
    if (!HasDisplay())
        return TRUE;
    QWindow* handle = widget->windowHandle();
    // A window without a native handle, or with one that is not exposed, counts as iconified.
    return handle && handle->isExposed() ? FALSE : TRUE;
}

BOOL IsWindowVisible(HWND window) {
    return IsWindow(window) && window->m_widget && window->m_widget->isVisible() ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    if (!IsWindow(window) || !window->m_widget)
        return FALSE;
    // Qt also sets this attribute on child widgets of a disabled widget, so a control in a
    // disabled dialog reports as disabled too.
    return window->m_widget->testAttribute(Qt::WA_Disabled) ? FALSE : TRUE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    if (!IsWindow(window) || !window->m_widget)
        return FALSE;
    // Read before setEnabled changes the state it reports.
    BOOL wasDisabled = IsWindowEnabled(window) ? FALSE : TRUE;
    window->m_widget->setEnabled(enable != FALSE);
    return wasDisabled;
}

HWND GetParent(HWND window) {
    if (!IsWindow(window))
        return nullptr;
    // A child gives its parent and a top-level window its owner, or null if it has none.
    return window->m_parent ? window->m_parent : window->m_owner;
}

HWND SetFocus(HWND window) {
    // Taken before the focus moves; it is also the result when the window is refused.
    HWND previous = GetFocus();
    if (!IsWindow(window) || !window->m_widget)
        return previous;
    if (window->IsTopLevel())
        window->m_widget->activateWindow();
    window->m_widget->setFocus(Qt::OtherFocusReason);
    return previous;
}

HWND GetFocus() {
    return WindowFromWidget(QApplication::focusWidget());
}

DWORD GetWindowStyle(HWND window) {
    return IsWindow(window) ? window->m_style : 0;
}

BOOL SetWindowText(HWND window, const char* text) {
    if (!IsWindow(window))
        return FALSE;
    // Sent as a message so that a window object can see or replace the change.
    return SendMessage(window, WM_SETTEXT, 0, LPARAM(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND window, char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // Done before the window is checked, so a refused handle still leaves an empty string in the
    // buffer.
    buffer[0] = '\0';
    if (!IsWindow(window))
        return 0;
    return int(SendMessage(window, WM_GETTEXT, WPARAM(size), LPARAM(buffer)));
}

int GetWindowTextLength(HWND window) {
    if (!IsWindow(window))
        return 0;
    return int(SendMessage(window, WM_GETTEXTLENGTH));
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    (void)erase; // the toolkit always paints a widget's background under it
    if (!IsWindow(window) || !window->PaintTarget())
        return FALSE;
    if (rect)
        window->PaintTarget()->update(ToQRect(*rect));
    else
        window->PaintTarget()->update();
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    if (!IsWindow(window) || !window->PaintTarget())
        return FALSE;
    // Called without a region, repaint() covers the whole target, including parts not marked by
    // InvalidateRect.
    window->PaintTarget()->repaint();
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (!rect || !IsWindow(window) || !window->PaintTarget())
        return FALSE;
    QSize size = window->PaintTarget()->size();
    *rect = {0, 0, ClampToInt16(size.width()), ClampToInt16(size.height())};
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect) {
    HWND owner = DialogOf(dialog);
    if (!rect || !owner)
        return FALSE;
    // Each edge is converted on its own with the dialog's units, so the rectangle must be relative
    // to the dialog's origin.
    const CDialogState& state = *owner->m_dialog;
    *rect = {ClampToInt16(MapDialogX(state, rect->left)),
             ClampToInt16(MapDialogY(state, rect->top)),
             ClampToInt16(MapDialogX(state, rect->right)),
             ClampToInt16(MapDialogY(state, rect->bottom))};
    return TRUE;
}

HICON SetWindowIcon(HWND window, HICON icon) {
    if (!IsWindow(window))
        return nullptr;
    HICON previous = window->m_icon;
    // Kept for child windows as well, where WM_QUERYDRAGICON can return it; only a top-level
    // window shows it through its widget. Null clears the icon.
    window->m_icon = icon;
    if (window->IsTopLevel() && window->m_widget)
        window->m_widget->setWindowIcon(icon ? QIcon(icon->pixmap) : QIcon());
    return previous;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (!paint || !IsWindow(window) || !window->PaintTarget())
        return nullptr;
    QWidget* target = window->PaintTarget();
    // A second BeginPaint before EndPaint gets the same device context instead of opening another
    // painter on the target.
    if (!window->m_paintDC) {
        if (window->m_inPaintEvent) {
            window->m_painter = std::make_unique<QPainter>(target);
        } else {
            // Outside a paint event nothing can reach the screen; paint into a scratch image.
            QSize size = target->size().expandedTo(QSize(1, 1));
            window->m_scratch = std::make_unique<QImage>(size, QImage::Format_ARGB32);
            window->m_painter = std::make_unique<QPainter>(window->m_scratch.get());
        }
        window->m_paintDC =
            std::make_unique<CScreenDC>(window->m_painter.get(), target->width(), target->height());
    }
    paint->hdc = window->m_paintDC.get();
    paint->fErase = FALSE;
    // The paint rectangle is the whole client area, not just the part marked for repainting.
    GetClientRect(window, &paint->rcPaint);
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    (void)paint;
    if (!IsWindow(window) || !window->m_paintDC)
        return FALSE;
    // Torn down in reverse order of use: the device context draws through the painter, and the
    // painter must end before the scratch image it draws on is freed. With the context gone, a
    // second EndPaint returns FALSE.
    window->m_paintDC.reset();
    if (window->m_painter && window->m_painter->isActive())
        window->m_painter->end();
    window->m_painter.reset();
    if (!window->m_inPaintEvent)
        window->m_scratch.reset();
    return TRUE;
}
