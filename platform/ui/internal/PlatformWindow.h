// Inside the window layer only (it includes Qt): what lies behind an HWND.
//
// A CPlatformWindow is the platform's record of one window: its kind, style, ID, text,
// the Qt widget that shows it and the window object (CWnd) its messages go to. Records
// live in a registry; a destroyed window leaves the registry at once (so IsWindow fails)
// and its record is freed when no message dispatch is running any more. Qt events reach a
// record through its host widget (CHost), which routes them as messages and runs the Qt
// default only when the message gets default handling.
#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Icon.h"
#include "platform/ui/Window.h"
#include "platform/ui/Wnd.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QShowEvent>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWnd;
class CScreenDC;
class QEventLoop;
class QPainter;
class QImage;
class QMimeData;

enum class CWindowKind {
    Dialog,
    Label,
    Frame,
    Icon,
    PushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Edit,
    ListBox,
    ComboBox,
    Other,
};

// One message being handled by a window: Default() and DefWindowProc read it, and
// qtDefault (when the message came from a Qt event) is the Qt widget's own handling.
struct CMessageFrame {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const std::function<void()>* qtDefault;
    bool qtDefaultDone;
};

class CMenuData {
public:
    CMenuData();
    ~CMenuData();
    CMenuData(const CMenuData&) = delete;
    CMenuData& operator=(const CMenuData&) = delete;
    struct Item {
        UINT flags;
        UINT id;
        std::string text;
    };
    std::vector<Item> m_items;
};

// The item operations that list boxes and the lists of combo boxes share. Select does not
// notify; -1 selects nothing.
class CStringListOps {
public:
    virtual ~CStringListOps() = default;
    virtual int Count() const = 0;
    virtual QString Text(int index) const = 0;
    virtual void Insert(int index, const QString& text) = 0;
    // The texts at index, in their order, in one step.
    virtual void InsertMany(int index, const QList<QString>& texts) = 0;
    virtual void Remove(int index) = 0;
    virtual void Clear() = 0;
    virtual LPARAM Data(int index) const = 0;
    virtual void SetData(int index, LPARAM data) = 0;
    virtual int Selection() const = 0;
    virtual void Select(int index) = 0;
};

struct CDialogState {
    int defaultId = 0; // 0: none, Enter sends IDOK
    int baseX = 0;     // average character width of the dialog font, in pixels
    int baseY = 0;     // its height
    bool modal = false;
    bool building = true; // controls are being created: no notifications yet
    bool ended = false;
    int result = 0;
    QEventLoop* loop = nullptr;
};

class CPlatformWindow {
public:
    CPlatformWindow(CWindowKind kind, DWORD style, int id);
    ~CPlatformWindow();

    bool IsTopLevel() const { return m_parent == nullptr; }
    // The widget that paints the client area (a scroll area's viewport).
    QWidget* PaintTarget() const;
    // The window's own message handling, by kind.
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

    CWindowKind m_kind;
    DWORD m_style;
    int m_id;
    HWND m_parent = nullptr; // the dialog of a control
    HWND m_owner = nullptr;  // the owner of a top-level window
    std::vector<HWND> m_children;
    QPointer<QWidget> m_widget;
    CWnd* m_object = nullptr;
    std::string m_text; // the text as given, "&" included
    bool m_alive = true;
    bool m_destroying = false;
    std::vector<CMessageFrame> m_frames;

    std::unique_ptr<CDialogState> m_dialog;
    std::unique_ptr<CMenuData> m_systemMenu;
    bool m_acceptFiles = false;
    HICON m_icon = nullptr;

    // Painting: the context BeginPaint handed out, on the painter of the paint event
    // being handled (or on a scratch image outside one).
    std::unique_ptr<CScreenDC> m_paintDC;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<QImage> m_scratch;
    bool m_inPaintEvent = false;

    // Lists: the item operations of list boxes and combo boxes.
    std::unique_ptr<CStringListOps> m_list;
    bool m_silent = false; // changes made by messages send no notifications
    bool m_iconQueried = false;
    QPointer<QWidget> m_buddy; // a label's mnemonic moves the focus here
};

// Every entry from Qt or from the program into message handling holds a scope; records of
// destroyed windows are freed when the outermost scope ends.
class CDispatchScope {
public:
    CDispatchScope();
    ~CDispatchScope();
    CDispatchScope(const CDispatchScope&) = delete;
    CDispatchScope& operator=(const CDispatchScope&) = delete;
};

// Registry and shared handling (Window.cpp)
HWND RegisterWindow(std::unique_ptr<CPlatformWindow> window);
HWND WindowFromWidget(const QWidget* widget); // the record of widget or of its host
std::vector<HWND> TopLevelWindows();
void FreeDestroyedWindows();
void DestroyAllWindows();
// Sends message, with qtDefault as the Qt widget's own handling of it.
LRESULT RouteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                     const std::function<void()>& qtDefault);
// WM_COMMAND with code from a control to its dialog.
void NotifyParent(HWND control, UINT code);
// Runs the Qt default of the message being handled, once.
bool RunQtDefault(HWND window, UINT message);
HWND TopLevelOf(HWND window);
QWidget* MainWindowWidget();
// What every kind of window handles alike (painting, focus, system commands, close).
LRESULT CommonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Icons (Icon.cpp)
void FreeIcons();

// Dialogs (Dialog.cpp)
HWND CreateDialogWindow(const CDialogTemplate& dialog, HWND owner, CWnd* object, bool modal);
LRESULT DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
int MapDialogX(const CDialogState& dialog, int x);
int MapDialogY(const CDialogState& dialog, int y);
HWND DialogOf(HWND window);
// Loads the toolkit's fonts for the dialogs' own font, as the first dialog would.
void LoadDialogFont();

// Key handling of dialogs (Dialog.cpp): Enter, Esc, Alt+Space, Alt+F4.
void InstallDialogKeys();

// System menu (Menu.cpp)
void OpenSystemMenu(HWND window, const QPoint& globalPos);
LRESULT DefaultSysCommand(HWND window, UINT command);

// Drops (DragDrop.cpp)
bool DropHasFiles(const QMimeData* data);
void DeliverDrop(HWND window, const QMimeData* data);
void FreeAllDrops();

// WIN.INI watching (IniWatcher.cpp): follows the windows directory while top-level
// windows exist.
void UpdateIniWatcher();
void StopIniWatcher();

// Help viewer (HelpViewer.cpp)
void CloseHelpViewer();
QWidget* HelpViewerWidget();

// Window objects (Wnd.cpp): detaching at WM_NCDESTROY and the PostNcDestroy call.
class CWindowObjects {
public:
    // At WM_NCDESTROY: the object lets go of the window and gets PostNcDestroy, or, while
    // its own Create is still running, gets it from the message loop.
    static void Detach(HWND window);
    static void SetCreatedWindow(CWnd* object) { object->m_createdWindow = true; }
    static void BeginCreate(CWnd* object) { ++object->m_creating; }
    static void EndCreate(CWnd* object) { --object->m_creating; }
};

// Event routing used by CHost (WindowEvents.cpp)
void RoutePaint(HWND window, QPaintEvent* event, const std::function<void()>& qtDefault);
void RouteFocus(HWND window, UINT message, Qt::FocusReason reason,
                const std::function<void()>& qtDefault);
void RouteClose(HWND window);
bool RouteDrag(HWND window, QDropEvent* event);
bool RouteDrop(HWND window, QDropEvent* event);
bool RouteContextMenu(HWND window, const QPoint& globalPos);
void RouteShow(HWND window);

// The link from a host widget to its record; cleared when the window is destroyed.
struct CHostLink {
    virtual ~CHostLink() = default;
    HWND m_window = nullptr;
};

template <class Base> class CHost : public Base, public CHostLink {
public:
    using Base::Base;

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!m_window)
            return Base::paintEvent(event);
        RoutePaint(m_window, event, [&] { Base::paintEvent(event); });
    }
    void focusInEvent(QFocusEvent* event) override {
        if (!m_window)
            return Base::focusInEvent(event);
        RouteFocus(m_window, WM_SETFOCUS, event->reason(), [&] { Base::focusInEvent(event); });
    }
    void focusOutEvent(QFocusEvent* event) override {
        if (!m_window)
            return Base::focusOutEvent(event);
        RouteFocus(m_window, WM_KILLFOCUS, event->reason(), [&] { Base::focusOutEvent(event); });
    }
    void closeEvent(QCloseEvent* event) override {
        if (!m_window || !this->isWindow())
            return Base::closeEvent(event);
        event->ignore(); // the program decides (SC_CLOSE, WM_CLOSE)
        RouteClose(m_window);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!m_window || !RouteDrag(m_window, event))
            Base::dragEnterEvent(event);
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (!m_window || !RouteDrag(m_window, event))
            Base::dragMoveEvent(event);
    }
    void dropEvent(QDropEvent* event) override {
        if (!m_window || !RouteDrop(m_window, event))
            Base::dropEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (!m_window || !RouteContextMenu(m_window, event->globalPos()))
            Base::contextMenuEvent(event);
    }
    void showEvent(QShowEvent* event) override {
        Base::showEvent(event);
        if (m_window && this->isWindow())
            RouteShow(m_window);
    }
};
