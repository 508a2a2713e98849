// The Qt widgets behind the standard controls, and how to reach them from a window.
#pragma once

#include "platform/ui/internal/PlatformWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <vector>

// Frames and rectangles of a static control, in the system colours they stand for.
class CStaticFrame : public QWidget {
public:
    CStaticFrame(QWidget* parent, DWORD kind) : QWidget(parent), m_kind(kind) {}

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DWORD m_kind;
};

// Check boxes and radio buttons change their state on a click only when automatic.
class CCheckBox : public QCheckBox {
public:
    CCheckBox(QWidget* parent, bool automatic) : QCheckBox(parent), m_automatic(automatic) {}

protected:
    void nextCheckState() override {
        if (m_automatic)
            QCheckBox::nextCheckState();
    }
    // The whole control takes the click, not only its box and text.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    bool m_automatic;
};

class CRadioButton : public QRadioButton {
public:
    CRadioButton(QWidget* parent, bool automatic) : QRadioButton(parent), m_automatic(automatic) {}

protected:
    void nextCheckState() override {
        if (m_automatic)
            setChecked(true);
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    bool m_automatic;
};

// A group box's mnemonic moves the focus to the first control after the box that takes
// it, as on the platform; the toolkit's own looks only among the box's children, and the
// controls of a template are the dialog's, not the box's.
class CGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    bool event(QEvent* event) override;
};

// A simple combo box: an edit field over a list that is always shown.
class CSimpleCombo : public QWidget {
public:
    explicit CSimpleCombo(QWidget* parent)
        : QWidget(parent), m_edit(new QLineEdit(this)), m_list(new QListWidget(this)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_edit);
        layout->addWidget(m_list);
        setFocusProxy(m_edit);
        m_list->setFocusPolicy(Qt::ClickFocus);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    QLineEdit* m_edit;
    QListWidget* m_list;
};

// List box items with tab characters drawn at the list's tab stops.
// List box items with tab characters drawn at the list's tab stops.
class CTabStopDelegate : public QStyledItemDelegate {
public:
    CTabStopDelegate(QObject* parent, double interval)
        : QStyledItemDelegate(parent), m_interval(interval) {}

    void SetStops(std::vector<double> stops, double interval) {
        m_stops = std::move(stops);
        m_interval = interval;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QList<qreal> TabArray(int width) const;

    std::vector<double> m_stops;
    double m_interval;
};

// The widgets of a control, where it has one of that kind.
QListWidget* ListWidgetOf(HWND window);
QLineEdit* LineEditOf(HWND window);
QAbstractButton* ButtonOf(HWND window);

// Shows a label's text, with its mnemonic underlined when the label has a buddy.
void ApplyLabelText(HWND window);
