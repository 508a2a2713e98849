/*
 * Answers a system colour index in one of two ways, chosen on each call. While no application
 * object exists, a small fixed table of greys, white and black supplies the colour. Afterwards the
 * index is translated to a palette role and colour group, and the application's palette is asked
 * for that pair. Nothing is cached between calls, so a changed palette shows in the next answer.
 */
#include "platform/ui/SystemColors.h"

#include "platform/ui/internal/ScreenDC.h"

#include <QApplication>
#include <QPalette>

COLORREF GetSysColor(int16_t index) {
    if (!qApp) {
        // Before the window system starts: the classic grey scheme.
        switch (index) {
        case COLOR_BTNFACE:
        case COLOR_MENU:
            return RGB(192, 192, 192);
        case COLOR_BTNSHADOW:
        case COLOR_GRAYTEXT:
            return RGB(128, 128, 128);
        case COLOR_BTNHIGHLIGHT:
        case COLOR_WINDOW:
            return RGB(255, 255, 255);
        // Indices not listed above, such as COLOR_WINDOWTEXT and COLOR_HIGHLIGHT, come out black.
        default:
            return RGB(0, 0, 0);
        }
    }
    QPalette palette = QApplication::palette();
    QPalette::ColorRole role = QPalette::WindowText;
    // Active is the starting group; only the inactive caption, its text and the grey text replace
    // it.
    QPalette::ColorGroup group = QPalette::Active;
    switch (index) {
    case COLOR_SCROLLBAR:
    case COLOR_APPWORKSPACE:
        role = QPalette::Mid;
        break;
    case COLOR_BACKGROUND:
    case COLOR_MENU:
    case COLOR_ACTIVEBORDER:
    case COLOR_INACTIVEBORDER:
        role = QPalette::Window;
        break;
    case COLOR_ACTIVECAPTION:
    case COLOR_HIGHLIGHT:
        role = QPalette::Highlight;
        break;
    case COLOR_INACTIVECAPTION:
        role = QPalette::Highlight;
        group = QPalette::Inactive;
        break;
    case COLOR_WINDOW:
        role = QPalette::Base;
        break;
    case COLOR_WINDOWFRAME:
        role = QPalette::Shadow;
        break;
    case COLOR_MENUTEXT:
    case COLOR_WINDOWTEXT:
        role = QPalette::WindowText;
        break;
    case COLOR_CAPTIONTEXT:
    case COLOR_HIGHLIGHTTEXT:
        role = QPalette::HighlightedText;
        break;
    case COLOR_INACTIVECAPTIONTEXT:
        role = QPalette::HighlightedText;
        group = QPalette::Inactive;
        break;
    case COLOR_BTNFACE:
        role = QPalette::Button;
        break;
    case COLOR_BTNSHADOW:
        role = QPalette::Dark;
        break;
    case COLOR_GRAYTEXT:
        role = QPalette::Text;
        group = QPalette::Disabled;
        break;
    case COLOR_BTNTEXT:
        role = QPalette::ButtonText;
        break;
    case COLOR_BTNHIGHLIGHT:
        role = QPalette::Light;
        break;
    // An unknown index yields 0, the same value as RGB(0, 0, 0).
    default:
        return 0;
    }
    return FromQColor(palette.color(group, role));
}
