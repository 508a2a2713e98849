// The screen device context on QPainter, through the GDI calls the program makes.
#include "tests/platform/UiTestSupport.h"

#include "platform/print/Gdi.h"
#include "platform/ui/Icon.h"
#include "platform/ui/Window.h"
#include "platform/ui/internal/ScreenDC.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

using namespace uitest;

namespace {

// Each test starts with a 60 by 30 green canvas, draws through Dc(), then calls Finish() and reads
// the pixels of the image it returns. The members are declared in the order they depend on each
// other, so destruction runs backwards: the context goes before the painter it draws with, and the
// painter before the image it paints on.
class ScreenDCTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_image = QImage(60, 30, QImage::Format_RGB32);
        // Pure green marks the pixels no call has touched; the tests look for it, or for its
        // absence, later.
        m_image.fill(QColor(0, 255, 0));
        m_painter = std::make_unique<QPainter>(&m_image);
        m_dc = std::make_unique<CScreenDC>(m_painter.get(), m_image.width(), m_image.height());
    }
    void Fill(int16_t left, int16_t top, int16_t right, int16_t bottom, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        RECT rect = {left, top, right, bottom};
        FillRect(Dc(), &rect, brush);
        DeleteObject(brush);
    }
    // The context is released before its painter ends, and the painter ends before the image is
    // handed out. Dc() is null from then on, so all drawing has to come first.
    QImage Finish() {
        m_dc.reset();
        m_painter->end();
        return m_image;
    }
    HDC Dc() { return m_dc.get(); }

    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<CScreenDC> m_dc;
};

// The pixels of colour, as the rectangle they cover {left, top, right, bottom}; empty
// when there are none.
QRect Covered(const QImage& image, QColor colour) {
    // A default QRect is null, and united() with a null rectangle gives the other one, so the
    // first match sets the box without pulling in the origin.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// Matches exactly, so a blended edge pixel is not counted. Covered() gives only the outer bounds;
// the count shows whether they are filled.
int CountOf(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

TEST_F(ScreenDCTest, FillRectLeavesOutTheRightColumnAndTheBottomRow) {
    Fill(2, 3, 10, 7, RGB(255, 0, 0));
    Fill(20, 5, 20, 9, RGB(0, 0, 255)); // empty
    Fill(30, 9, 25, 5, RGB(0, 0, 255)); // inverted
    QImage image = Finish();
    // QRect built from two points includes both: columns 2 to 9 and rows 3 to 6, one short of the
    // right and bottom passed to Fill.
    EXPECT_EQ(Covered(image, Qt::red), QRect(QPoint(2, 3), QPoint(9, 6)));
    EXPECT_EQ(CountOf(image, Qt::red), 8 * 4); // solid, no antialiased edge
    EXPECT_EQ(CountOf(image, Qt::blue), 0);
}

TEST_F(ScreenDCTest, ClippingNarrowsAndRestoreDCLiftsIt) {
    IntersectClipRect(Dc(), 0, 0, 20, 20);
    // Saved while the clip is {0,0,20,20}, before the narrower one, so that is the state RestoreDC
    // has to bring back.
    int16_t saved = SaveDC(Dc());
    ASSERT_NE(saved, 0);
    EXPECT_EQ(IntersectClipRect(Dc(), 5, 5, 40, 40), SIMPLEREGION); // now {5,5,20,20}
    Fill(0, 0, 60, 30, RGB(255, 0, 0));
    ASSERT_TRUE(RestoreDC(Dc(), saved));
    Fill(0, 0, 60, 30, RGB(0, 0, 255)); // clipped to {0,0,20,20} again
    QImage image = Finish();
    EXPECT_EQ(Covered(image, Qt::blue), QRect(0, 0, 20, 20));
    EXPECT_EQ(CountOf(image, Qt::red), 0); // all red was painted over in blue
    EXPECT_EQ(image.pixelColor(25, 25), QColor(0, 255, 0));
}

TEST_F(ScreenDCTest, ClipOutsideEverythingPaintsNothing) {
    IntersectClipRect(Dc(), 0, 0, 10, 10);
    // The two rectangles do not meet, so the clip becomes empty, which must not be taken for no
    // clip at all.
    IntersectClipRect(Dc(), 20, 20, 30, 30);
    Fill(0, 0, 60, 30, RGB(255, 0, 0));
    RECT rect = {0, 0, 60, 30};
    // With an opaque background, text that escaped the clip would leave its box as well as its
    // glyphs.
    SetBkMode(Dc(), OPAQUE);
    EXPECT_GT(DrawText(Dc(), "text", -1, &rect, DT_SINGLELINE), 0); // still measured
    QImage image = Finish();
    EXPECT_EQ(CountOf(image, QColor(0, 255, 0)), 60 * 30);
}

TEST_F(ScreenDCTest, TransparentTextIsCentredAndLeavesTheBackground) {
    RECT rect = {0, 0, 60, 30};
    EXPECT_EQ(SetBkMode(Dc(), TRANSPARENT), OPAQUE); // opaque by default
    SetTextColor(Dc(), RGB(0, 0, 0));
    int16_t height = DrawText(Dc(), "42 %", -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    EXPECT_EQ(height, QFontMetrics(QGuiApplication::font()).height()); // the system font
    QImage image = Finish();
    QRect ink;
    int white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            // Black glyphs blended over green keep red and blue at 0, so high values in both can
            // only come from a white background box.
            if (c.red() > 200 && c.blue() > 200)
                ++white;
            // Green falls from 255 towards 0 as a glyph covers more of the pixel; below 128 it is
            // more than half covered.
            if (c.green() < 128)
                ink = ink.united(QRect(x, y, 1, 1));
        }
    EXPECT_EQ(white, 0); // nothing behind the glyphs
    ASSERT_FALSE(ink.isEmpty());
    // The tolerance allows for glyph shapes that do not fill their measured box evenly.
    EXPECT_NEAR(ink.center().x(), 30, 2);
    EXPECT_NEAR(ink.center().y(), 15, 3);
}

TEST_F(ScreenDCTest, OpaqueTextFillsItsBackgroundWithTheTextColourOnTop) {
    RECT rect = {0, 0, 60, 30};
    SetTextColor(Dc(), RGB(0, 0, 255));
    // No background mode or colour is set here, so the white comes from the context's defaults.
    DrawText(Dc(), "Ab", -1, &rect, DT_SINGLELINE | DT_NOPREFIX);
    QImage image = Finish();
    EXPECT_GT(CountOf(image, Qt::white), 0);
    bool blue = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            QColor c = image.pixelColor(x, y);
            // Loose limits accept antialiased strokes, while the low red and green rule out the
            // white behind them.
            blue = blue || (c.blue() > 150 && c.red() < 100 && c.green() < 100);
        }
    EXPECT_TRUE(blue);
}

TEST_F(ScreenDCTest, CapabilitiesAreTheScreens) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Adding 0.5 before the cast rounds to the nearest whole number, so 95.7 gives 96.
    EXPECT_EQ(GetDeviceCaps(Dc(), LOGPIXELSX), int(screen->logicalDotsPerInchX() + 0.5));
    EXPECT_EQ(GetDeviceCaps(Dc(), LOGPIXELSY), int(screen->logicalDotsPerInchY() + 0.5));
    EXPECT_EQ(GetDeviceCaps(Dc(), HORZRES), screen->size().width());
    EXPECT_EQ(GetDeviceCaps(Dc(), VERTRES), screen->size().height());
    EXPECT_EQ(GetDeviceCaps(Dc(), PHYSICALWIDTH), 0);
    DOCINFO info = {sizeof(DOCINFO), "x", nullptr};
    EXPECT_EQ(StartDoc(Dc(), &info), SP_ERROR); // the screen does not print
}

TEST_F(ScreenDCTest, IconsDrawAtTheirPlace) {
    HICON icon = LoadIcon(kTestIcon);
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(DrawIcon(Dc(), 10, 0, icon));
    EXPECT_FALSE(DrawIcon(Dc(), 0, 0, nullptr));
    QImage image = Finish();
    // The 2 by 2 icon fills 32 by 32 pixels: red, green / blue, white.
    EXPECT_EQ(image.pixelColor(12, 2), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(40, 2), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(12, 20), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(40, 20), QColor(255, 255, 255));
    // Each icon pixel becomes a 16 by 16 block, so red spans columns 10 to 25 and rows 0 to 15.
    // The canvas is 30 high and cuts off the icon's last two rows.
    EXPECT_EQ(Covered(image, Qt::red), QRect(10, 0, 16, 16));
}

TEST(AnsiText, HighCharactersAreWindows1252) {
    // In Latin-1 the bytes 0x80 and 0x93 would be control characters; here they become the euro
    // sign and a left quotation mark.
    EXPECT_EQ(AnsiToString("\x80\x93\xE9", 3), QString::fromUtf8("\u20AC\u201C\u00E9"));
    // The length passed decides where the text ends, so a nul in the middle is kept as a
    // character.
    EXPECT_EQ(AnsiToString("a\0b", 3).size(), 3);
}

} // namespace
