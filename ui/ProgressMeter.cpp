#include "ui/ProgressMeter.h"

#include "platform/core/FormatText.h"
#include "platform/print/Gdi.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <string>

namespace {

void Fill(HDC dc, int left, int top, int right, int bottom, HBRUSH brush) {
    RECT rect = {int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
    FillRect(dc, &rect, brush);
}

} // namespace

CProgressMeter::CProgressMeter() = default;

CProgressMeter::~CProgressMeter() = default;

BOOL CProgressMeter::Attach(CWnd* dialog, int id) {
    return SubclassDlgItem(id, dialog);
}

void CProgressMeter::SetRange(UINT range) {
    m_range = range;
}

void CProgressMeter::SetPos(UINT pos) {
    if (pos == m_pos && !m_repaintDue)
        return;
    m_pos = pos;
    // Printing sets the position after every step, hundreds of times a second; painting
    // each would cost more than the printing.
    const auto now = m_clock();
    // Measured as a whole second per REPAINTS_PER_SECOND pauses: a pause rounded to whole
    // milliseconds (33) would allow a 31st paint in a second.
    if ((now - m_lastRepaint) * REPAINTS_PER_SECOND < std::chrono::seconds(1)) {
        m_repaintDue = true;
        return;
    }
    m_repaintDue = false;
    m_lastRepaint = now;
    InvalidateRect(nullptr, FALSE);
}

void CProgressMeter::ShowText(BOOL show) {
    m_showText = show;
    m_repaintDue = false;
    m_lastRepaint = m_clock();
    InvalidateRect(nullptr, FALSE);
}

void CProgressMeter::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    if (!dc)
        return;
    // Made anew at every paint, so that the meter follows changes of the system colours.
    const CBrush faceBrush(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
    const CBrush highlightBrush(CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT)));
    const CBrush shadowBrush(CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW)));
    HBRUSH face = faceBrush.Get();
    HBRUSH highlight = highlightBrush.Get();
    HBRUSH shadow = shadowBrush.Get();
    int16_t saved = SaveDC(dc);

    RECT client;
    GetClientRect(&client);
    const int L = client.left, T = client.top, R = client.right, B = client.bottom;
    const int W = R - L;
    FrameRect(dc, &client, face);
    IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);

    // A zero range counts as a range of 1, and a position past the range as a full bar:
    // the bar never runs past the control and the text never shows more than 100.
    const uint32_t range = m_range ? m_range : 1;
    const uint32_t pos = std::min(m_pos, range);
    const auto S = int16_t(pos * uint32_t(W) / range);

    if (S > 1) {
        // The raised bar: highlight on the top and left, shadow on the bottom and right.
        Fill(dc, L, T, S, T + 1, highlight);
        Fill(dc, L, T + 1, S - 1, T + 2, highlight);
        Fill(dc, L, T + 2, L + 1, B, highlight);
        Fill(dc, L + 1, T + 2, L + 2, B - 1, highlight);
        Fill(dc, L + 1, B - 1, S, B, shadow);
        Fill(dc, L + 2, B - 2, S, B - 1, shadow);
        Fill(dc, S - 2, T + 2, S - 1, B - 1, shadow);
        Fill(dc, S - 1, T + 1, S, B - 1, shadow);
        Fill(dc, L + 2, T + 2, S - 2, B - 2, face);
    }
    if (W > S) {
        // The sunken well, drawn over the whole control but shown right of the split only;
        // the column at S itself belongs to neither part.
        IntersectClipRect(dc, int16_t(S + 1), client.top, client.right, client.bottom);
        Fill(dc, L + 3, T + 3, R - 3, B - 3, face);
        Fill(dc, L, T, R, T + 2, face);
        Fill(dc, L, T + 2, L + 2, B, face);
        Fill(dc, L + 2, B - 2, R, B, face);
        Fill(dc, R - 2, T + 2, R, B - 2, face);
        Fill(dc, L + 2, T + 2, L + 3, B - 2, shadow);
        Fill(dc, L + 3, T + 2, R - 3, T + 3, shadow);
        Fill(dc, L + 3, B - 3, R - 2, B - 2, highlight);
        Fill(dc, R - 3, T + 2, R - 2, B - 2, highlight);
    }
    RestoreDC(dc, saved);

    if (m_showText) {
        const auto percent = int16_t(pos * 100u / range);
        std::string text = FormatText("%d %%", int(percent));
        int16_t oldMode = SetBkMode(dc, TRANSPARENT);
        DrawText(dc, text.c_str(), -1, &client, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        SetBkMode(dc, oldMode);
    }

    EndPaint(m_hWnd, &paint);
}
