// The program's registered icons, loaded once and shared.
#include "platform/ui/Icon.h"
#include "platform/ui/internal/PlatformWindow.h"
#include "platform/ui/internal/ScreenDC.h"

#include <QGuiApplication>

#include <memory>
#include <unordered_map>

namespace {

// Function-local tables are built at first use, so icons can be registered while other static
// objects are still being constructed.
std::unordered_map<UINT, CIconResource>& IconResources() {
    static std::unordered_map<UINT, CIconResource> icons;
    return icons;
}
std::unordered_map<UINT, std::unique_ptr<CIconObject>>& Icons() { // loaded, shared
    static std::unordered_map<UINT, std::unique_ptr<CIconObject>> icons;
    return icons;
}

} // namespace

void RegisterIcons(std::span<const CIconResource> icons) {
    for (const CIconResource& resource : icons) {
        IconResources()[resource.id] = resource;
        // Drops the picture loaded under the old entry, so the next LoadIcon reads the new one.
        // Handles already given out for this ID end here.
        Icons().erase(resource.id);
    }
}

HICON LoadIcon(UINT id) {
    if (auto it = Icons().find(id); it != Icons().end())
        return it->second.get();
    auto resource = IconResources().find(id);
    // A QPixmap needs the application object. Failures are not remembered, so a later call tries
    // again.
    if (resource == IconResources().end() || !qGuiApp)
        return nullptr;
    QPixmap pixmap;
    const CIconResource& icon = resource->second;
    // Embedded data wins over the path when an entry has both.
    if (icon.data && icon.size > 0)
        pixmap.loadFromData(icon.data, uint(icon.size));
    else if (icon.path)
        pixmap.load(QString::fromUtf8(icon.path));
    if (pixmap.isNull())
        return nullptr;
    auto object = std::make_unique<CIconObject>();
    object->pixmap = pixmap;
    // Taken before the move; the object stays at this address even when the map grows.
    HICON handle = object.get();
    Icons().emplace(id, std::move(object));
    return handle;
}

BOOL DrawIcon(HDC dc, int16_t x, int16_t y, HICON icon) {
    auto* screen = dynamic_cast<CScreenDC*>(dc);
    if (!screen || !icon)
        return FALSE;
    screen->DrawIcon(x, y, *icon);
    return TRUE;
}

// Ends every handle given out, but the registered entries stay, so LoadIcon can load them again.
void FreeIcons() {
    Icons().clear();
}
