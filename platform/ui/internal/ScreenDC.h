// Inside the window layer only (it includes Qt): the screen device context on a QPainter,
// and the icons it draws.
//
// Coordinates are pixels of the painted device. Fills are exact, without antialiasing;
// DrawText draws 8-bit ANSI text (Windows-1252) in the selected font, or in the
// application's font when none is selected.
#pragma once

#include "platform/print/DeviceContext.h"
#include "platform/ui/Window.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;

struct CIconObject {
    QPixmap pixmap;
};

class CScreenDC : public CDeviceContext {
public:
    // painter paints on a device of width by height pixels, which is the initial clip.
    CScreenDC(QPainter* painter, int width, int height);

    int16_t GetDeviceCaps(int16_t index) const override;
    int16_t DrawText(const char* text, size_t length, const RECT& rect, UINT format) override;
    POINT TextExtent(const char* text, size_t length) override;
    void FillRect(const RECT& rect, COLORREF colour) override;
    void IntersectClipRect(const RECT& rect) override;
    void PushState() override;
    void PopState() override;

    void DrawIcon(int x, int y, const CIconObject& icon);

private:
    QFont CurrentFont() const;
    void ApplyClip();

    QPainter* m_painter;
    QRect m_clip;
    struct ClipState {
        QRect clip;
    };
    std::vector<ClipState> m_clipStack;
};

QString AnsiToString(const char* text, size_t length);
QColor ToQColor(COLORREF colour);
// A rectangle as the toolkit takes it: right and bottom inside.
QRect ToQRect(const RECT& rect);
COLORREF FromQColor(const QColor& colour);
// The font a logical font stands for on the screen.
QFont FontFromLogFont(const LOGFONT& font);
