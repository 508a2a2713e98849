// The Qt events of a host widget (CHost in PlatformWindow.h) as the program's messages:
// painting, focus, closing, drops, the system menu and the first showing.
#include "platform/ui/Window.h"
#include "platform/ui/internal/PlatformWindow.h"
#include "platform/ui/internal/ScreenDC.h"

#include <QApplication>
#include <QPainter>

void RoutePaint(HWND window, QPaintEvent* event, const std::function<void()>& qtDefault) {
    (void)event;
    CDispatchScope scope;
    window->m_inPaintEvent = true;
    RouteMessage(window, WM_PAINT, 0, 0, qtDefault);
    // A handler that forgot EndPaint still leaves the painter closed.
    window->m_paintDC.reset();
    if (window->m_painter && window->m_painter->isActive())
        window->m_painter->end();
    window->m_painter.reset();
    window->m_scratch.reset();
    window->m_inPaintEvent = false;
}

void RouteFocus(HWND window, UINT message, Qt::FocusReason reason,
                const std::function<void()>& qtDefault) {
    // A combo box opening its list keeps the focus, as far as the program is concerned.
    if (reason == Qt::PopupFocusReason)
        return qtDefault();
    // A dialog shows which control has the focus from the start, not only once Tab has
    // been pressed (the toolkit draws the frame only after a focus change by keyboard).
    if (message == WM_SETFOCUS && window->m_widget && DialogOf(window))
        window->m_widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    CDispatchScope scope;
    HWND other = message == WM_KILLFOCUS ? WindowFromWidget(QApplication::focusWidget()) : nullptr;
    RouteMessage(window, message, WPARAM(other), 0, qtDefault);
}

void RouteClose(HWND window) {
    CDispatchScope scope;
    SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

bool RouteDrag(HWND window, QDropEvent* event) {
    if (!window->m_acceptFiles || !DropHasFiles(event->mimeData()))
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

bool RouteDrop(HWND window, QDropEvent* event) {
    if (!window->m_acceptFiles || !DropHasFiles(event->mimeData()))
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    CDispatchScope scope;
    DeliverDrop(window, event->mimeData());
    return true;
}

bool RouteContextMenu(HWND window, const QPoint& globalPos) {
    if (!window->IsTopLevel() || !(window->m_style & WS_SYSMENU))
        return false;
    CDispatchScope scope;
    OpenSystemMenu(window, globalPos);
    return true;
}

void RouteShow(HWND window) {
    if (window->m_iconQueried)
        return;
    window->m_iconQueried = true;
    CDispatchScope scope;
    if (window->m_icon)
        return;
    // The desktop shows the window's icon; ask the window for the one it draws minimized.
    auto icon = reinterpret_cast<HICON>(SendMessage(window, WM_QUERYDRAGICON));
    if (icon && IsWindow(window))
        SetWindowIcon(window, icon);
}
