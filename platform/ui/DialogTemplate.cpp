// The program's registered dialog templates.
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/internal/PlatformWindow.h"
#include "platform/ui/internal/ScreenDC.h"

#include <QGuiApplication>

#include <memory>
#include <unordered_map>

namespace {

// Function-local, so that the program may register its tables from static initialisers.
std::unordered_map<UINT, const CDialogTemplate*>& Dialogs() {
    static std::unordered_map<UINT, const CDialogTemplate*> dialogs;
    return dialogs;
}

} // namespace

void RegisterDialogTemplates(std::span<const CDialogResource> dialogs) {
    for (const CDialogResource& resource : dialogs)
        if (resource.dialog)
            Dialogs()[resource.id] = resource.dialog;
}

const CDialogTemplate* FindDialogTemplate(UINT id) {
    auto it = Dialogs().find(id);
    return it == Dialogs().end() ? nullptr : it->second;
}
