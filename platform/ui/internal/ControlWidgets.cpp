// The Qt widgets behind the standard controls.
#include "platform/ui/internal/ControlWidgets.h"
#include "platform/ui/internal/ScreenDC.h"
#include "platform/ui/internal/TextConversion.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTextOption>
#include <algorithm>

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
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CTabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    QString text = item.text;
    item.text.clear();
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    item.text = text;
    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);

    QTextOption layout;
    layout.setWrapMode(QTextOption::NoWrap);
    layout.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout.setTabArray(TabArray(textRect.width()));
    QPalette::ColorGroup group =
        (item.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    bool selected = item.state & QStyle::State_Selected;
    painter->save();
    painter->setClipRect(textRect);
    painter->setFont(item.font);
    painter->setPen(
        item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRectF(textRect), text, layout);
    painter->restore();
}

QList<qreal> CTabStopDelegate::TabArray(int width) const {
    QList<qreal> positions(m_stops.begin(), m_stops.end());
    double step = m_interval;
    if (!m_stops.empty() && m_interval <= 0)
        step = m_stops.size() > 1 ? m_stops.back() - m_stops[m_stops.size() - 2] : m_stops[0];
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
    if (auto* simple = dynamic_cast<CSimpleCombo*>(window->m_widget.data()))
        return simple->m_list;
    return nullptr;
}

QLineEdit* LineEditOf(HWND window) {
    QWidget* widget = window->m_widget.data();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit;
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->lineEdit();
    if (auto* simple = dynamic_cast<CSimpleCombo*>(widget))
        return simple->m_edit;
    return nullptr;
}

QAbstractButton* ButtonOf(HWND window) {
    return qobject_cast<QAbstractButton*>(window->m_widget.data());
}

void ApplyLabelText(HWND window) {
    auto* label = qobject_cast<QLabel*>(window->m_widget.data());
    if (!label)
        return;
    bool mnemonic =
        !(window->m_style & SS_NOPREFIX) && window->m_text.find('&') != std::string::npos;
    // A label shows its mnemonic only with a buddy, which the next control is.
    label->setBuddy(mnemonic ? (window->m_buddy ? window->m_buddy.data() : label) : nullptr);
    label->setText(FromUtf8(window->m_text.c_str()));
}

bool CGroupBox::event(QEvent* event) {
    if (event->type() != QEvent::Shortcut)
        return QGroupBox::event(event);
    HWND box = WindowFromWidget(this);
    HWND dialog = IsWindow(box) ? box->m_parent : nullptr;
    if (!dialog)
        return true;
    const std::vector<HWND>& children = dialog->m_children;
    auto it = std::find(children.begin(), children.end(), box);
    if (it == children.end())
        return true;
    for (++it; it != children.end(); ++it) {
        QWidget* widget = (*it)->m_widget;
        if (widget && widget->isVisible() && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            widget->setFocus(Qt::ShortcutFocusReason);
            break;
        }
    }
    return true;
}
