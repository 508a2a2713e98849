// CWnd: the window object, its message dispatch and the calls on its own window.
#include "platform/ui/Wnd.h"
#include "platform/ui/DialogItems.h"

#include "platform/ui/App.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/internal/PlatformWindow.h"

#include <QApplication>
#include <QTimer>

#include <unordered_set>

namespace {

// Objects whose PostNcDestroy waits for the message loop (destroyed during their Create).
// Function-local: window objects may be static objects of the program.
std::unordered_set<CWnd*>& PendingPostNcDestroy() {
    // An entry is taken out by whichever comes first, the queued timer in Detach or the object's
    // destructor; its presence is the proof that the pointer is still valid.
    static std::unordered_set<CWnd*> objects;
    return objects;
}

} // namespace

// Cuts the link in both directions before PostNcDestroy runs, because the object may delete itself
// there and is not touched afterwards. A window without an object returns at once, which is also
// the case after ~CWnd or UnsubclassWindow has cleared m_object.
void CWindowObjects::Detach(HWND window) {
    CWnd* object = window->m_object;
    if (!object)
        return;
    window->m_object = nullptr;
    object->m_hWnd = nullptr;
    // The application must not keep pointing at an object that may be deleted a few lines below.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == object)
        app->m_pMainWnd = nullptr;
    // Without a QApplication there is no loop to wait for, so PostNcDestroy is then called
    // directly, even inside Create.
    if (object->m_creating > 0 && qApp) {
        // The object may delete itself in PostNcDestroy, which must not happen while
        // its constructor or Create is still on the stack.
        PendingPostNcDestroy().insert(object);
        // A zero timer fires only when control is back in the event loop, by which time the Create
        // that was running has normally returned. The lambda holds a bare pointer and therefore
        // asks the set before using it.
        QTimer::singleShot(0, qApp, [object] {
            if (!PendingPostNcDestroy().erase(object))
                return; // the object is gone already
            // Checked a second time because the pointer may have been set to this object between
            // Detach and the timer.
            if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == object)
                app->m_pMainWnd = nullptr;
            object->PostNcDestroy();
        });
        return;
    }
    object->PostNcDestroy();
}

CWnd::CWnd() = default;

CWnd::~CWnd() {
    // Must come before any return, so that a queued timer finds no entry and does not call
    // PostNcDestroy on freed memory.
    PendingPostNcDestroy().erase(this);
    if (!IsWindow(m_hWnd))
        return;
    HWND window = m_hWnd;
    // Messages of the rest of the window's life no longer reach this (dying) object.
    window->m_object = nullptr;
    m_hWnd = nullptr;
    // With m_object already null, Detach finds no object for this window, so PostNcDestroy is not
    // called from within the destructor. A control that was taken over stays alive and merely
    // loses its object.
    if (m_createdWindow)
        ::DestroyWindow(window);
}

// The handle is checked before it is dereferenced, so a handle whose window is gone gives null.
CWnd* CWnd::FromHandle(HWND window) {
    return IsWindow(window) ? window->m_object : nullptr;
}

// Turns a message into a handler call and fixes the result: the void handlers yield 0 whatever
// Default returned inside them, and only OnQueryDragIcon supplies a value of its own. An override
// should pass what it does not handle to this base version, or the handlers are no longer reached.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // The low word is the control id and the high word the notification code: wParam
        // 0x00010074 gives id 116 and code 1.
        if (OnCommand(LOWORD(wParam), HIWORD(wParam)))
            return 0;
        return Default();
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_SYSCOMMAND:
        OnSysCommand(UINT(wParam), lParam);
        return 0;
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_WININICHANGE:
        OnWinIniChange(reinterpret_cast<const char*>(lParam));
        return 0;
    case WM_QUERYDRAGICON:
        return LRESULT(OnQueryDragIcon());
    case WM_SETFOCUS:
        OnSetFocus(reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_KILLFOCUS:
        OnKillFocus(reinterpret_cast<HWND>(wParam));
        return 0;
    default:
        // The arguments are passed on as given, so an override that calls the base with changed
        // values has them take effect here, unlike in Default.
        return DefWindowProc(message, wParam, lParam);
    }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Takes the message from the last entry of the window's m_frames, not from the caller, so changes
// a handler made to its own parameters are not seen. It returns 0 when the window was destroyed
// during handling or when no message is in progress.
LRESULT CWnd::Default() {
    if (!IsWindow(m_hWnd) || m_hWnd->m_frames.empty())
        return 0;
    const CMessageFrame& frame = m_hWnd->m_frames.back();
    return ::DefWindowProc(m_hWnd, frame.message, frame.wParam, frame.lParam);
}

BOOL CWnd::OnCommand(UINT, UINT) {
    return FALSE;
}
// This and the following handlers ignore their parameters, since Default finds the originals in
// the message frame. Calling one of them outside a message therefore does nothing.
void CWnd::OnPaint() {
    Default();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnDropFiles(HDROP) {
    Default();
}
void CWnd::OnWinIniChange(const char*) {
    Default();
}
HICON CWnd::OnQueryDragIcon() {
    return reinterpret_cast<HICON>(Default());
}
void CWnd::OnSetFocus(HWND) {
    Default();
}
void CWnd::OnKillFocus(HWND) {
    Default();
}
// Without an override the object outlives its window, with m_hWnd null.
void CWnd::PostNcDestroy() {}

// Each object has at most one window and each control at most one object; either side being taken
// already gives FALSE and changes nothing.
BOOL CWnd::SubclassDlgItem(int id, CWnd* parent) {
    if (m_hWnd || !parent)
        return FALSE;
    HWND control = ::GetDlgItem(parent->m_hWnd, id);
    if (!control || control->m_object)
        return FALSE;
    control->m_object = this;
    m_hWnd = control;
    // Makes the destructor release the control instead of destroying it, and lets UnsubclassWindow
    // accept it.
    m_createdWindow = false;
    return TRUE;
}

// Undoes SubclassDlgItem and returns the still living control. A window this object created itself
// is refused with null, because giving it away would leave nobody to destroy it.
HWND CWnd::UnsubclassWindow() {
    HWND window = m_hWnd;
    if (!IsWindow(window) || window->m_object != this || m_createdWindow)
        return nullptr;
    window->m_object = nullptr;
    m_hWnd = nullptr;
    return window;
}

// PostNcDestroy may delete this object during the call, so a caller should not use its members
// afterwards.
BOOL CWnd::DestroyWindow() {
    return ::DestroyWindow(m_hWnd);
}
BOOL CWnd::ShowWindow(int16_t command) {
    return ::ShowWindow(m_hWnd, command);
}
BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}
BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}
BOOL CWnd::EnableWindow(BOOL enable) {
    return ::EnableWindow(m_hWnd, enable);
}
void CWnd::SetWindowText(const char* text) {
    ::SetWindowText(m_hWnd, text);
}
int CWnd::GetWindowText(char* buffer, int size) const {
    return ::GetWindowText(m_hWnd, buffer, size);
}
int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLength(m_hWnd);
}
void CWnd::InvalidateRect(const RECT* rect, BOOL erase) {
    ::InvalidateRect(m_hWnd, rect, erase);
}
void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}
void CWnd::GetClientRect(RECT* rect) const {
    // On failure the rectangle becomes empty, so callers that compute a width or height from it
    // don't read uninitialised values.
    if (!::GetClientRect(m_hWnd, rect) && rect)
        *rect = {0, 0, 0, 0};
}
HWND CWnd::SetFocus() {
    return ::SetFocus(m_hWnd);
}
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

HWND CWnd::GetDlgItem(int id) const {
    return ::GetDlgItem(m_hWnd, id);
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendDlgItemMessage(m_hWnd, id, message, wParam, lParam);
}
void CWnd::SetDlgItemText(int id, const char* text) {
    ::SetDlgItemText(m_hWnd, id, text);
}
int CWnd::GetDlgItemText(int id, char* buffer, int size) const {
    return ::GetDlgItemText(m_hWnd, id, buffer, size);
}
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    ::SetDlgItemInt(m_hWnd, id, value, isSigned);
}
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
}
void CWnd::CheckDlgButton(int id, UINT check) {
    ::CheckDlgButton(m_hWnd, id, check);
}
UINT CWnd::IsDlgButtonChecked(int id) const {
    return ::IsDlgButtonChecked(m_hWnd, id);
}
void CWnd::CheckRadioButton(int first, int last, int check) {
    ::CheckRadioButton(m_hWnd, first, last, check);
}

HMENU CWnd::GetSystemMenu(BOOL revert) const {
    return ::GetSystemMenu(m_hWnd, revert);
}
void CWnd::DragAcceptFiles(BOOL accept) {
    ::DragAcceptFiles(m_hWnd, accept);
}
int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
    return ::MessageBox(m_hWnd, text, caption, type);
}
