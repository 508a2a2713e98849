/*
 * Draws text, fills and icons for a device context through a QPainter that the caller supplies and
 * that has to outlive the context. Free functions turn the program's rectangles, colours, fonts
 * and ANSI text into their Qt forms, and the drawing methods build on them. The clip is kept
 * twice, in m_clip and in the painter: the drawing methods test m_clip for emptiness, and the
 * painter does the actual cutting. PushState and PopState move both copies together, so each push
 * needs its matching pop.
 */
#include "platform/ui/internal/ScreenDC.h"

#include "platform/core/Unicode.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

// Screen capabilities the display answers beyond platform/print/Gdi.h's list.
constexpr int16_t TECHNOLOGY = 2;
constexpr int16_t BITSPIXEL = 12;
constexpr int16_t PLANES = 14;
constexpr int16_t NUMCOLORS = 24;
constexpr int16_t DT_RASDISPLAY = 1;
// DrawText formats beyond platform/print/Gdi.h's list.
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_EXPANDTABS = 0x0040;

} // namespace

// A RECT of 0, 0, 10, 10 becomes the corners (0, 0) and (9, 9), which QRect counts as 10 pixels
// each way. With left equal to right the width comes out as 0, so the result is empty.
QRect ToQRect(const RECT& rect) {
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

QString AnsiToString(const char* text, size_t length) {
    QString result;
    result.reserve(qsizetype(length));
    for (size_t i = 0; i < length; ++i) {
        // One byte gives one QChar, zero bytes included. The cast keeps bytes from 0x80 up from
        // turning negative where char is signed.
        result.append(QChar(AnsiCharToUnicode(static_cast<BYTE>(text[i]))));
    }
    return result;
}

QColor ToQColor(COLORREF colour) {
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

COLORREF FromQColor(const QColor& colour) {
    return RGB(BYTE(colour.red()), BYTE(colour.green()), BYTE(colour.blue()));
}

// Starts from the application's font, so an empty face name, a zero height or a zero weight keeps
// that font's own value. Italic, underline and strikeout are set either way.
QFont FontFromLogFont(const LOGFONT& logFont) {
    QFont font = QGuiApplication::font();
    // The extra byte keeps the name terminated even when it fills all LF_FACESIZE characters.
    char face[LF_FACESIZE + 1] = {};
    std::copy(logFont.lfFaceName, logFont.lfFaceName + LF_FACESIZE, face);
    if (face[0]) {
        font.setFamilies({QString::fromLatin1(face)});
    } else if ((logFont.lfPitchAndFamily & 0x03) == FIXED_PITCH) {
        font.setFamilies({QStringLiteral("monospace")});
        font.setStyleHint(QFont::Monospace);
    }
    if ((logFont.lfPitchAndFamily & 0x03) == FIXED_PITCH)
        font.setFixedPitch(true);
    // Negative: the character height; positive: the cell height, close enough on screen.
    if (logFont.lfHeight != 0)
        font.setPixelSize(logFont.lfHeight < 0 ? -logFont.lfHeight : logFont.lfHeight);
    // QFont takes weights from 1 to 1000 only.
    if (logFont.lfWeight > 0)
        font.setWeight(QFont::Weight(std::clamp<int>(logFont.lfWeight, 1, 1000)));
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    return font;
}

CScreenDC::CScreenDC(QPainter* painter, int width, int height)
    : m_painter(painter), m_clip(0, 0, width, height) {
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    ApplyClip();
}

int16_t CScreenDC::GetDeviceCaps(int16_t index) const {
    QScreen* screen = QGuiApplication::primaryScreen();
    // The fallbacks without a screen agree with each other: 800 pixels at 96 per inch are 211.7
    // mm, reported as 212 after rounding.
    QSize pixels = screen ? screen->size() : QSize(800, 600);
    QSizeF millimetres = screen ? screen->physicalSize() : QSizeF(211.7, 158.8);
    double dpiX = screen ? screen->logicalDotsPerInchX() : 96;
    double dpiY = screen ? screen->logicalDotsPerInchY() : 96;
    switch (index) {
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZSIZE:
        return ClampToInt16(int(millimetres.width() + 0.5));
    case VERTSIZE:
        return ClampToInt16(int(millimetres.height() + 0.5));
    case HORZRES:
        return ClampToInt16(pixels.width());
    case VERTRES:
        return ClampToInt16(pixels.height());
    case BITSPIXEL:
        return ClampToInt16(screen ? screen->depth() : 24);
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case LOGPIXELSX:
        return ClampToInt16(int(dpiX + 0.5));
    case LOGPIXELSY:
        return ClampToInt16(int(dpiY + 0.5));
    default:
        return 0; // the printer-only capabilities (PHYSICALWIDTH ...) among them
    }
}

QFont CScreenDC::CurrentFont() const {
    if (m_font)
        return FontFromLogFont(m_font->logFont);
    return QGuiApplication::font();
}

// Returns the text height, also when the clip is empty and nothing is drawn. Vertical alignment
// counts only with DT_SINGLELINE, word wrapping only without it.
int16_t CScreenDC::DrawText(const char* text, size_t length, const RECT& rect, UINT format) {
    QString string = AnsiToString(text, length);
    QFont font = CurrentFont();
    QFontMetrics metrics(font);

    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK)
            flags |= Qt::TextWordWrap;
    }
    // Mnemonic prefixes are already gone: platform/Gdi.cpp takes them out.
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (format & DT_NOCLIP)
        flags |= Qt::TextDontClip;

    QRect box(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    QRect bounds = metrics.boundingRect(box, flags, string);
    // A single line reports the font's height; wrapped text reports the height of the lines it
    // takes within the box.
    int height = (format & DT_SINGLELINE) ? metrics.height() : bounds.height();
    if (m_clip.isEmpty())
        return ClampToInt16(height);

    // The font and pen set here must not leak into later drawing.
    m_painter->save();
    m_painter->setFont(font);
    m_painter->setPen(ToQColor(m_textColour));
    if (m_bkMode == OPAQUE) {
        QRect background = (format & DT_NOCLIP) ? bounds : bounds.intersected(box);
        m_painter->fillRect(background, Qt::white);
    }
    m_painter->drawText(box, flags, string);
    m_painter->restore();
    return ClampToInt16(height);
}

POINT CScreenDC::TextExtent(const char* text, size_t length) {
    QFontMetrics metrics(CurrentFont());
    QString string = AnsiToString(text, length);
    return {ClampToInt16(metrics.horizontalAdvance(string)), ClampToInt16(metrics.height())};
}

void CScreenDC::FillRect(const RECT& rect, COLORREF colour) {
    if (rect.right <= rect.left || rect.bottom <= rect.top || m_clip.isEmpty())
        return;
    m_painter->fillRect(ToQRect(rect), ToQColor(colour));
}

void CScreenDC::IntersectClipRect(const RECT& rect) {
    // An empty or reversed rectangle empties the clip, and further intersections cannot widen it
    // again; only PopState can.
    QRect limit = rect.right > rect.left && rect.bottom > rect.top ? ToQRect(rect) : QRect();
    m_clip = m_clip.intersected(limit);
    ApplyClip();
}

// Replacing the painter's clip is enough, since m_clip already holds the intersection with the
// earlier one.
void CScreenDC::ApplyClip() {
    // An empty clip paints nothing: FillRect and DrawText check it themselves, because
    // an empty clip rectangle does not reliably clip everything in QPainter.
    if (!m_clip.isEmpty())
        m_painter->setClipRect(m_clip, Qt::ReplaceClip);
}

void CScreenDC::PushState() {
    m_clipStack.push_back({m_clip});
    m_painter->save();
}

void CScreenDC::PopState() {
    // A pop without a push is ignored, which also keeps restore() paired with save().
    if (m_clipStack.empty())
        return;
    m_clip = m_clipStack.back().clip;
    m_clipStack.pop_back();
    // Brings back the painter's clip of the matching push, so ApplyClip is not needed here.
    m_painter->restore();
}

void CScreenDC::DrawIcon(int x, int y, const CIconObject& icon) {
    if (m_clip.isEmpty() || icon.pixmap.isNull())
        return;
    // The pixmap is scaled to 32 by 32 pixels, whatever its own size.
    m_painter->drawPixmap(QRect(x, y, 32, 32), icon.pixmap);
}
