/*
 * Passes help requests on to the application object; without one, they are silently dropped.
 */
#include "ui/HelpRequest.h"

#include "platform/ui/App.h"

void RequestHelp(DWORD topic, UINT command) {
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(topic, command);
}
