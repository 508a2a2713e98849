// The Qt widgets behind the standard controls.
#include "platform/ui/internal/ControlWidgets.h"
#include "platform/ui/internal/ListControls.h"
#include "platform/ui/internal/ScreenDC.h"
#include "platform/ui/internal/TextConversion.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTextOption>
#include <algorithm>

// Paints static frames and tabbed list rows, finds the wanted kind of Qt widget behind a window,
// and fits label text to its label. The lookups give null when the window's widget is of another
// kind. Label text goes from ApplyLabelText, which sets the buddy first, through SetFullText to
// Fit; a resize or font change runs Fit again on the stored full text, so an elided text is never
// elided a second time.
void CStaticFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    COLORREF colour = GetSysColor(COLOR_WINDOWFRAME);
    if (m_kind == SS_GRAYRECT || m_kind == SS_GRAYFRAME)
        colour = GetSysColor(COLOR_BACKGROUND);
    else if (m_kind == SS_WHITERECT || m_kind == SS_WHITEFRAME)
        colour = GetSysColor(COLOR_WINDOW);
    if (m_kind == SS_BLACKRECT || m_kind == SS_GRAYRECT || m_kind == SS_WHITERECT) {
        painter.fillRect(rect(), ToQColor(colour));
        return;
    }
    painter.setPen(ToQColor(colour));
    // With a one-pixel pen drawRect reaches one pixel beyond the rectangle's width and height;
    // unadjusted, the right and bottom edges would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CTabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    QString text = item.text;
    // The style draws the row's background and selection with the text blanked, or the text would
    // appear twice: once here and once with its tabs below.
    item.text.clear();
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    // The style works out the text rectangle from the item, so the text goes back in before
    // asking.
    item.text = text;
    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);

    QTextOption layout;
    layout.setWrapMode(QTextOption::NoWrap);
    layout.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout.setTabArray(TabArray(textRect.width()));
    QPalette::ColorGroup group =
        (item.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    bool selected = item.state & QStyle::State_Selected;
    // The view uses the same painter for other rows, so the clip, font and pen must not outlast
    // this one.
    painter->save();
    painter->setClipRect(textRect);
    painter->setFont(item.font);
    painter->setPen(
        item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRectF(textRect), text, layout);
    painter->restore();
}

// The explicit stops come first, then further ones at an even step until just past width. Without
// an interval the step is the gap between the last two stops, or the single stop itself: stops 40
// and 100 in a width of 200 give step 60 and the positions 40, 100, 160, 220.
QList<qreal> CTabStopDelegate::TabArray(int width) const {
    QList<qreal> positions(m_stops.begin(), m_stops.end());
    double step = m_interval;
    if (!m_stops.empty() && m_interval <= 0)
        step = m_stops.size() > 1 ? m_stops.back() - m_stops[m_stops.size() - 2] : m_stops[0];
    // A step of zero or less would never end the loop below, so the explicit stops then stand
    // alone.
    if (step < 1)
        return positions;
    double next = positions.isEmpty() ? step : positions.back() + step;
    while (next <= width + step) {
        positions.append(next);
        next += step;
    }
    return positions;
}

QListWidget* ListWidgetOf(HWND window) {
    if (auto* list = qobject_cast<QListWidget*>(window->m_widget.data()))
        return list;
    // CSimpleCombo declares no Q_OBJECT, so qobject_cast cannot be used for it.
    if (auto* simple = dynamic_cast<CSimpleCombo*>(window->m_widget.data()))
        return simple->m_list;
    return nullptr;
}

QLineEdit* LineEditOf(HWND window) {
    QWidget* widget = window->m_widget.data();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit;
    // Null for a combo box that is not editable, as it has no line edit.
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->lineEdit();
    if (auto* simple = dynamic_cast<CSimpleCombo*>(widget))
        return simple->m_edit;
    return nullptr;
}

QAbstractButton* ButtonOf(HWND window) {
    return qobject_cast<QAbstractButton*>(window->m_widget.data());
}

bool CSimpleCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_edit || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    int step = key->key() == Qt::Key_Up ? -1 : key->key() == Qt::Key_Down ? 1 : 0;
    // Arrow keys of the numeric keypad carry KeypadModifier and count as plain ones; with Shift,
    // Ctrl or Alt the key stays with the edit field.
    if (step == 0 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QWidget::eventFilter(watched, event);
    int count = m_list->count();
    if (count == 0)
        return true;
    // At the ends the row is clamped: Down on row 4 of 5 gives 4 again, so nothing is reselected,
    // though the text is still highlighted and the key consumed.
    int row = SelectedListRow(m_list);
    // Nothing selected yet: either key starts at the first entry.
    int next = row < 0 ? 0 : std::clamp(row + step, 0, count - 1);
    // The selection's own notification puts the entry into the edit field.
    if (next != row)
        SelectListRow(m_list, next);
    m_edit->selectAll();
    return true;
}

void ApplyLabelText(HWND window) {
    auto* label = dynamic_cast<CLabel*>(window->m_widget.data());
    if (!label)
        return;
    bool mnemonic =
        !(window->m_style & SS_NOPREFIX) && window->m_text.find('&') != std::string::npos;
    // A label shows its mnemonic only with a buddy, which the next control is.
    label->setBuddy(mnemonic ? (window->m_buddy ? window->m_buddy.data() : label) : nullptr);
    // Comes after setBuddy, because Fit asks buddy() whether an "&" in the elided text must be
    // doubled.
    label->SetFullText(FromUtf8(window->m_text.c_str()), mnemonic);
}

namespace {

// The text as shown: mnemonic marks taken out, "&&" a single "&".
QString ShownText(const QString& text, bool mnemonic) {
    if (!mnemonic)
        return text;
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the mark and lets the character after it through, even another "&": "&File" gives
        // "File", "A&&B" gives "A&B". A mark at the very end is dropped.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        shown += text[i];
    }
    return shown;
}

// The middle of text elided to width: a path keeps its last part ("/Quorvel") and as many
// whole folders before the ellipsis as fit; otherwise, or when even that is too wide, the
// middle characters go.
QString ElideMiddle(const QString& text, const QFontMetrics& metrics, int width) {
    const QString ellipsis = QString(QChar(0x2026));
    qsizetype lastSlash = text.lastIndexOf(u'/');
    if (lastSlash > 0) {
        QString tail = text.mid(lastSlash);
        // Cuts move from right to left, so the first candidate that fits keeps the most folders:
        // "/a/b/c" tries "/a/…/c", then "/…/c". The test for cut > 0 matters because lastIndexOf
        // takes -1 as the last character and would start over.
        for (qsizetype cut = text.lastIndexOf(u'/', lastSlash - 1); cut >= 0;
             cut = cut > 0 ? text.lastIndexOf(u'/', cut - 1) : -1) {
            QString candidate = text.left(cut + 1) + ellipsis + tail;
            if (metrics.horizontalAdvance(candidate) <= width)
                return candidate;
        }
    }
    return metrics.elidedText(text, Qt::ElideMiddle, width);
}

} // namespace

void CLabel::SetFullText(const QString& text, bool mnemonic) {
    m_fullText = text;
    m_mnemonic = mnemonic;
    Fit();
}

void CLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Fit();
}

void CLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A new font changes the text's measurements without any resize.
    if (event->type() == QEvent::FontChange)
        Fit();
}

void CLabel::Fit() {
    // Setting the text can make the label lay out again; a resize arriving meanwhile must not run
    // Fit inside itself.
    if (m_fitting)
        return;
    m_fitting = true;
    QRect area = contentsRect();
    // Measured without the marks, which take no room on screen.
    QString shown = ShownText(m_fullText, m_mnemonic);
    QFontMetrics metrics(font());
    int flags = int(alignment()) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
    // The real width makes the text wrap where the label would, while the huge height leaves room
    // for all its lines.
    QRect needed = metrics.boundingRect(QRect(0, 0, area.width(), 1 << 20), flags, shown);
    bool fits = needed.width() <= area.width() && needed.height() <= area.height();
    // A label that has no width yet keeps its whole text; resizeEvent fits it once it gets one.
    if (fits || area.width() <= 0) {
        setText(m_fullText);
        setToolTip(QString());
    } else {
        // One elided line has no mnemonic to show, and an "&" in it is only a character.
        QString elided = ElideMiddle(shown, metrics, area.width());
        // QLabel reads "&" as a mark only when it has a buddy, so only then does "R&D" have to
        // become "R&&D".
        setText(buddy() ? QString(elided).replace(u'&', QStringLiteral("&&")) : elided);
        setToolTip(shown);
    }
    m_fitting = false;
}
