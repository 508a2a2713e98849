// The system menu: its items, the popup that shows them, and the default system commands.
#include "platform/ui/Menu.h"
#include "platform/ui/App.h"

#include "platform/ui/internal/PlatformWindow.h"
#include "platform/ui/internal/TextConversion.h"

#include <QMenu>

#include <unordered_set>

namespace {

// Builds a window's system menu on first request, keeps it as plain data, and turns it into a
// popup when it is opened. A CMenuData enters this set on construction and leaves it on
// destruction, and the functions that take an HMENU look it up here before they read it. A chosen
// item comes back to the window as WM_SYSCOMMAND with its ID, and DefaultSysCommand carries out
// the standard ones.
std::unordered_set<const CMenuData*> g_menus; // live menus, so stale handles are refused

// Looks the pointer up without dereferencing it, so the handle of a destroyed menu can be tested
// too.
bool IsMenu(HMENU menu) {
    return menu && g_menus.count(menu);
}

// Starts from an empty list, so items the program appended are dropped. The style bits count at
// the time of filling: a later change of style shows after the next refill.
void FillStandardItems(HWND window, CMenuData& menu) {
    menu.m_items.clear();
    menu.m_items.push_back({MF_STRING, SC_RESTORE, "&Restore"});
    if (window->m_style & WS_MINIMIZEBOX)
        menu.m_items.push_back({MF_STRING, SC_MINIMIZE, "Mi&nimize"});
    if (window->m_style & WS_MAXIMIZEBOX)
        menu.m_items.push_back({MF_STRING, SC_MAXIMIZE, "Ma&ximize"});
    menu.m_items.push_back({MF_STRING, SC_CLOSE, "&Close"});
}

// By position a separator can be found; by ID separators are passed over, since AppendMenu stores
// them with ID 0. The result points into m_items and holds until that vector changes.
const CMenuData::Item* FindItem(HMENU menu, UINT item, UINT flags) {
    if (!IsMenu(menu))
        return nullptr;
    if (flags & MF_BYPOSITION)
        return item < menu->m_items.size() ? &menu->m_items[item] : nullptr;
    for (const auto& entry : menu->m_items)
        if (!(entry.flags & MF_SEPARATOR) && entry.id == item)
            return &entry;
    return nullptr;
}

} // namespace

CMenuData::CMenuData() {
    g_menus.insert(this);
}
CMenuData::~CMenuData() {
    g_menus.erase(this);
}

HMENU GetSystemMenu(HWND window, BOOL revert) {
    if (!IsWindow(window) || !window->IsTopLevel() || !(window->m_style & WS_SYSMENU))
        return nullptr;
    if (!window->m_systemMenu) {
        window->m_systemMenu = std::make_unique<CMenuData>();
        FillStandardItems(window, *window->m_systemMenu);
    }
    // With revert the same CMenuData is refilled, so a handle the program got earlier stays valid.
    if (revert) {
        FillStandardItems(window, *window->m_systemMenu);
        return nullptr;
    }
    return window->m_systemMenu.get();
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT id, const char* text) {
    if (!IsMenu(menu))
        return FALSE;
    if (flags & MF_SEPARATOR)
        menu->m_items.push_back({flags, 0, std::string()});
    else
        menu->m_items.push_back({flags, id, text ? text : ""});
    return TRUE;
}

int16_t GetMenuItemCount(HMENU menu) {
    return IsMenu(menu) ? int16_t(menu->m_items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int16_t position) {
    if (!IsMenu(menu) || position < 0 || size_t(position) >= menu->m_items.size())
        return 0xFFFF;
    const auto& item = menu->m_items[size_t(position)];
    return (item.flags & MF_SEPARATOR) ? 0 : item.id;
}

int16_t GetMenuString(HMENU menu, UINT item, char* buffer, int16_t size, UINT flags) {
    const CMenuData::Item* entry = FindItem(menu, item, flags);
    // Emptied before the lookup result is tested, so a missing item leaves an empty string. A null
    // buffer asks for the length alone.
    if (buffer && size > 0)
        buffer[0] = '\0';
    if (!entry)
        return 0;
    if (!buffer)
        return int16_t(entry->text.size());
    return int16_t(CopyText(entry->text, buffer, size));
}

void OpenSystemMenu(HWND window, const QPoint& globalPos) {
    HMENU data = GetSystemMenu(window, FALSE);
    if (!data || !window->m_widget)
        return;
    QWidget* widget = window->m_widget;
    auto* menu = new QMenu(widget);
    // The popup is a copy of the items made for one showing, and it deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    bool minimized = IsIconic(window) != FALSE;
    bool maximized = widget->isMaximized();
    for (const auto& item : data->m_items) {
        if (item.flags & MF_SEPARATOR) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(FromUtf8(item.text.c_str()));
        bool enabled = !(item.flags & (MF_GRAYED | MF_DISABLED));
        if (item.id == SC_RESTORE)
            enabled = enabled && (minimized || maximized);
        else if (item.id == SC_MINIMIZE)
            enabled = enabled && !minimized;
        else if (item.id == SC_MAXIMIZE)
            enabled = enabled && !maximized;
        action->setEnabled(enabled);
        if (item.flags & MF_CHECKED) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // Copied out because item refers into m_items, which may change while the popup is open.
        UINT id = item.id;
        // Posted, so that the command runs once the menu has closed.
        QObject::connect(action, &QAction::triggered, menu,
                         [window, id] { PostMessage(window, WM_SYSCOMMAND, id, 0); });
    }
    menu->popup(globalPos);
}

LRESULT DefaultSysCommand(HWND window, UINT command) {
    // The low four bits are ignored: 0xF063 & 0xFFF0 is 0xF060, SC_CLOSE. An ID that matches no
    // case does nothing.
    switch (command & 0xFFF0) {
    case SC_CLOSE:
        SendMessage(window, WM_CLOSE);
        break;
    case SC_MINIMIZE:
        ShowWindow(window, SW_MINIMIZE);
        break;
    case SC_MAXIMIZE:
        ShowWindow(window, SW_SHOWMAXIMIZED);
        break;
    case SC_RESTORE:
        ShowWindow(window, SW_RESTORE);
        break;
    default:
        break;
    }
    return 0;
}
