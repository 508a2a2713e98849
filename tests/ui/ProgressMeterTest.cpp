// The progress meter painting its control, read back from a rendered image of the real
// control on a dialog of the test's own: the split point, the raised bar, the sunken well,
// the untouched column between them and the percentage text.
#include "tests/ui/QuorvelTestSupport.h"

#include "platform/testing/WindowTesting.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Window.h"
#include "ui/ProgressMeter.h"

#include <chrono>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr UINT kMeterDialog = 9500;
constexpr int kMeterId = 121;
constexpr int kMissingId = 122;
// The dialog's background, unlike every colour the meter paints: the column the meter
// leaves alone shows it.
constexpr COLORREF kBackground = RGB(255, 0, 255);

// Filled in by MeterDialog() before the template is registered.
CDialogItem g_items[] = {
    dlg::Control("", kMeterId, WC_STATIC, SS_BLACKFRAME, 4, 4, 100, 12),
};
CDialogTemplate g_template = {WS_POPUP | WS_CAPTION, 0,      0, 300, 40, "Meter", 8,
                              "MS Sans Serif",       g_items};
const CDialogResource kDialogs[] = {{kMeterDialog, &g_template}};

class ProgressMeterTest : public ::testing::Test {
protected:
    void SetUp() override { SetDialogBkColor(kBackground, 0); }
    void TearDown() override {
        m_meter.reset();
        m_dialog.reset();
        ProcessPendingMessages();
    }

    // A dialog whose meter control is exactly width pixels wide.
    void CreateMeter(int width) {
        int16_t units = FindUnits(width);
        ASSERT_GT(units, 0) << "no dialog width gives " << width << " pixels";
        g_items[0].cx = units;
        RegisterDialogTemplates(kDialogs);
        m_dialog = std::make_unique<CDialog>();
        ASSERT_TRUE(m_dialog->Create(kMeterDialog));
        m_meter = std::make_unique<CProgressMeter>();
        ASSERT_TRUE(m_meter->Attach(m_dialog.get(), kMeterId));
        m_dialog->ShowWindow(SW_SHOWNORMAL);
        RECT client;
        m_meter->GetClientRect(&client);
        ASSERT_EQ(client.right, width);
        m_height = client.bottom;
        ASSERT_GE(m_height, 8);
    }

    // A template font and width in dialog units that give width pixels on this display
    // (dialog units follow the font, and not every width is a whole number of them).
    int16_t FindUnits(int width) {
        for (int16_t points = 8; points <= 24; ++points) {
            g_template.pointSize = points;
            g_items[0].cx = 10;
            RegisterDialogTemplates(kDialogs);
            CDialog probe;
            if (!probe.Create(kMeterDialog))
                return 0;
            for (int16_t units = 1; units < 1000; ++units) {
                RECT rect = {0, 0, units, 12};
                MapDialogRect(probe.m_hWnd, &rect);
                if (rect.right == width)
                    return units;
            }
        }
        return 0;
    }

    CPixelImage Render() {
        ProcessPendingMessages();
        CPixelImage image;
        EXPECT_TRUE(RenderWindowToImage(m_meter->m_hWnd, &image));
        return image;
    }

    // The colours of one column, top to bottom.
    std::vector<COLORREF> Column(const CPixelImage& image, int x) const {
        std::vector<COLORREF> column;
        for (int y = 0; y < image.height; ++y)
            column.push_back(image.At(x, y));
        return column;
    }

    // What the meter paints, from the system colours.
    COLORREF Face() const { return GetSysColor(COLOR_BTNFACE); }
    COLORREF Highlight() const { return GetSysColor(COLOR_BTNHIGHLIGHT); }
    COLORREF Shadow() const { return GetSysColor(COLOR_BTNSHADOW); }

    // A column of the raised bar's inside (2 <= x <= S - 3).
    std::vector<COLORREF> BarInside() const {
        std::vector<COLORREF> c(size_t(m_height), Face());
        c[0] = c[1] = Highlight();
        c[size_t(m_height) - 2] = c[size_t(m_height) - 1] = Shadow();
        return c;
    }
    // Column 0 is all highlight, the bar's fills covering the frame there.
    std::vector<COLORREF> BarFirstColumn() const {
        return std::vector<COLORREF>(size_t(m_height), Highlight());
    }
    // The bar's last column (S - 1): highlight at the top, shadow down to the bottom.
    std::vector<COLORREF> BarLastColumn() const {
        std::vector<COLORREF> c(size_t(m_height), Shadow());
        c[0] = Highlight();
        return c;
    }
    // A column of the well's inside (S + 1 >= 3, up to R - 4).
    std::vector<COLORREF> WellInside() const {
        std::vector<COLORREF> c(size_t(m_height), Face());
        c[2] = Shadow();
        c[size_t(m_height) - 3] = Highlight();
        return c;
    }
    // The column the meter leaves alone: the frame at the top and the bottom only.
    std::vector<COLORREF> Untouched() const {
        std::vector<COLORREF> c(size_t(m_height), kBackground);
        c[0] = c[size_t(m_height) - 1] = Face();
        return c;
    }
    bool HasText(const CPixelImage& image) const {
        for (COLORREF pixel : image.pixels)
            if (pixel != Face() && pixel != Highlight() && pixel != Shadow() &&
                pixel != kBackground)
                return true;
        return false;
    }

    std::unique_ptr<CDialog> m_dialog;
    std::unique_ptr<CProgressMeter> m_meter;
    int m_height = 0;
};

TEST_F(ProgressMeterTest, SystemColoursAreDistinct) {
    // Otherwise the pixel checks below could not tell the parts apart.
    EXPECT_NE(Face(), Highlight());
    EXPECT_NE(Face(), Shadow());
    EXPECT_NE(Highlight(), Shadow());
}

TEST_F(ProgressMeterTest, AttachFailsWithoutTheControl) {
    CreateMeter(120);
    CProgressMeter other;
    EXPECT_FALSE(other.Attach(m_dialog.get(), kMissingId));
    EXPECT_FALSE(other.Attach(m_dialog.get(), kMeterId)); // taken already
    CProgressMeter fresh;
    EXPECT_EQ(fresh.m_range, 65535u);
    EXPECT_EQ(fresh.m_pos, 0u);
    EXPECT_TRUE(fresh.m_showText);
}

TEST_F(ProgressMeterTest, PositionZeroWithoutTextIsAllWell) {
    CreateMeter(120);
    m_meter->ShowText(FALSE);
    m_meter->SetRange(100);
    m_meter->SetPos(0);
    CPixelImage image = Render();
    // No bar: the frame covers column 0 and the well starts at column 1.
    std::vector<COLORREF> frame(size_t(m_height), Face());
    EXPECT_EQ(Column(image, 0), frame);
    std::vector<COLORREF> wellLeft(size_t(m_height), Face());
    EXPECT_EQ(Column(image, 1), wellLeft); // its two-pixel border
    std::vector<COLORREF> edge(size_t(m_height), Face());
    for (int y = 2; y < m_height - 2; ++y)
        edge[size_t(y)] = Shadow();
    EXPECT_EQ(Column(image, 2), edge);
    for (int x = 3; x < 120 - 3; ++x)
        ASSERT_EQ(Column(image, x), WellInside()) << "column " << x;
    EXPECT_FALSE(HasText(image));
}

TEST_F(ProgressMeterTest, OneInAHundredOnANarrowControlDrawsNoBar) {
    for (int width : {199, 150, 101}) {
        SCOPED_TRACE(width);
        CreateMeter(width);
        m_meter->ShowText(FALSE);
        m_meter->SetRange(100);
        m_meter->SetPos(1);
        CPixelImage image = Render();
        // S is 1: nothing of the bar; the well starts at column 2.
        std::vector<COLORREF> frame(size_t(m_height), Face());
        EXPECT_EQ(Column(image, 0), frame);
        EXPECT_EQ(Column(image, 1), Untouched());
        EXPECT_EQ(Column(image, 5), WellInside());
        m_meter.reset();
        m_dialog.reset();
    }
}

TEST_F(ProgressMeterTest, FullPositionIsAllBarWithItsText) {
    CreateMeter(120);
    m_meter->ShowText(FALSE);
    m_meter->SetRange(100);
    m_meter->SetPos(100);
    CPixelImage image = Render();
    EXPECT_EQ(Column(image, 0), BarFirstColumn());
    for (int x = 2; x < 120 - 2; ++x)
        ASSERT_EQ(Column(image, x), BarInside()) << "column " << x;
    EXPECT_EQ(Column(image, 119), BarLastColumn());
    EXPECT_FALSE(HasText(image));

    m_meter->ShowText(TRUE);
    image = Render();
    ASSERT_TRUE(HasText(image));
    // The text is centred in both directions: its pixels' box is centred on the control.
    int left = image.width, right = -1, top = image.height, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            COLORREF p = image.At(x, y);
            if (p == Face() || p == Highlight() || p == Shadow())
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    EXPECT_NEAR((left + right) / 2.0, 60.0, 3.0);
    EXPECT_NEAR((top + bottom) / 2.0, (m_height - 1) / 2.0, 3.0);
    // "100 %" is wider than "0 %".
    int wide = right - left;
    m_meter->SetPos(0);
    image = Render();
    int narrowLeft = image.width, narrowRight = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            COLORREF p = image.At(x, y);
            if (p == Face() || p == Highlight() || p == Shadow() || p == kBackground)
                continue;
            narrowLeft = std::min(narrowLeft, x);
            narrowRight = std::max(narrowRight, x);
        }
    ASSERT_GE(narrowRight, narrowLeft);
    EXPECT_GT(wide, narrowRight - narrowLeft);
}

TEST_F(ProgressMeterTest, HalfOfA199PixelControlSplitsAtColumn99) {
    CreateMeter(199);
    m_meter->ShowText(FALSE);
    m_meter->SetRange(100);
    m_meter->SetPos(50);
    CPixelImage image = Render();
    // S = 50 * 199 / 100 = 99: the bar covers columns 0 to 98, the well starts at 100.
    EXPECT_EQ(Column(image, 0), BarFirstColumn());
    for (int x = 2; x <= 96; ++x)
        ASSERT_EQ(Column(image, x), BarInside()) << "column " << x;
    EXPECT_EQ(Column(image, 98), BarLastColumn());
    EXPECT_EQ(Column(image, 99), Untouched());
    std::vector<COLORREF> wellBorder(size_t(m_height), Face());
    EXPECT_EQ(Column(image, 100), WellInside()); // the well's left edge lies left of the clip
    for (int x = 100; x <= 195; ++x)
        ASSERT_EQ(Column(image, x), WellInside()) << "column " << x;
    std::vector<COLORREF> wellRightEdge(size_t(m_height), Face());
    for (int y = 2; y < m_height - 2; ++y)
        wellRightEdge[size_t(y)] = Highlight();
    EXPECT_EQ(Column(image, 196), wellRightEdge);
    EXPECT_EQ(Column(image, 197), wellBorder);
    EXPECT_EQ(Column(image, 198), wellBorder);
}

TEST_F(ProgressMeterTest, SetRangeAloneDoesNotRepaint) {
    CreateMeter(120);
    m_meter->ShowText(FALSE);
    m_meter->SetRange(100);
    m_meter->SetPos(50); // S = 60
    CPixelImage before = Render();
    EXPECT_EQ(Column(before, 60), Untouched());
    m_meter->SetRange(200); // S would be 30, but nothing asks for a repaint
    ProcessPendingMessages();
    EXPECT_EQ(m_meter->m_range, 200u);
    EXPECT_EQ(m_meter->m_pos, 50u);
    m_meter->SetPos(50);
    CPixelImage after = Render();
    EXPECT_EQ(Column(after, 30), Untouched());
    EXPECT_EQ(Column(after, 60), WellInside());
}

TEST_F(ProgressMeterTest, ZeroRangeCountsAsOneAndPositionsPastTheRangeAsFull) {
    CreateMeter(120);
    m_meter->ShowText(FALSE);
    m_meter->SetRange(0);
    m_meter->SetPos(0);
    CPixelImage empty = Render(); // must not fault: no bar
    EXPECT_EQ(Column(empty, 5), WellInside());
    m_meter->SetPos(7);
    CPixelImage full = Render();
    EXPECT_EQ(Column(full, 5), BarInside());
    EXPECT_EQ(Column(full, 119), BarLastColumn());

    m_meter->SetRange(100);
    m_meter->SetPos(250); // past the range: a full bar, not one running off the control
    CPixelImage past = Render();
    EXPECT_EQ(Column(past, 119), BarLastColumn());
    EXPECT_EQ(past.pixels, full.pixels);
}

} // namespace

namespace {

// A meter that counts its paints.
class CCountingMeter : public CProgressMeter {
public:
    int m_paints = 0;

protected:
    void OnPaint() override {
        ++m_paints;
        CProgressMeter::OnPaint();
    }
};

} // namespace

// While a job prints, the position changes after every step; the meter paints at most
// 30 times a second, and a position it held back is painted with the next change after
// the pause. Showing or hiding the text paints at once. The meter's clock is the test's.
TEST_F(ProgressMeterTest, RapidPositionsRepaintAtMostThirtyTimesASecond) {
    CreateMeter(120);
    auto meter = std::make_unique<CCountingMeter>();
    m_meter.reset();
    ProcessPendingMessages();
    auto now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
    meter->SetClock([&now] { return now; });
    ASSERT_TRUE(meter->Attach(m_dialog.get(), kMeterId));
    meter->SetRange(1000);
    ProcessPendingMessages();
    meter->m_paints = 0;
    // 200 positions a millisecond apart: one paint at once, then one every 1/30 s, at
    // 34, 68, 102, 136 and 170 ms.
    for (UINT pos = 1; pos <= 200; ++pos) {
        meter->SetPos(pos);
        ProcessPendingMessages();
        now += std::chrono::milliseconds(1);
    }
    EXPECT_EQ(meter->m_paints, 6);
    EXPECT_EQ(meter->m_pos, 200u);

    // Then, step by step: how long after the step before, the position set, and the
    // paints counted after it.
    struct {
        const char* what;
        int afterMs;
        UINT pos;
        int paints;
    } steps[] = {
        {"within the pause nothing more is painted", 0, 200, 6},
        {"after the pause the position held back is painted, though repeated", 50, 200, 7},
        {"a position that does not change paints nothing", 50, 200, 7},
        {"a change long after paints at once", 1000, 300, 8},
        {"33 ms after the last paint is within the pause", 33, 301, 8},
        {"34 ms after it is not", 1, 302, 9},
    };
    for (const auto& step : steps) {
        now += std::chrono::milliseconds(step.afterMs);
        meter->SetPos(step.pos);
        ProcessPendingMessages();
        EXPECT_EQ(meter->m_paints, step.paints) << step.what;
    }
    // Showing the text paints at once, within the pause too.
    meter->ShowText(TRUE);
    ProcessPendingMessages();
    EXPECT_EQ(meter->m_paints, 10);
    meter.reset();
}
