// The Qt widgets behind the standard controls, and how to reach them from a window.
#pragma once

#include "platform/ui/internal/PlatformWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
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

// A label shows its text whole where it fits (wrapped, when the label wraps). Text that
// does not fit is shown on one line with its middle elided, keeping as much of a path's
// last part as it can, and the whole text becomes the label's tooltip. The label keeps
// its size.
class CLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The text as given, "&" marking the mnemonic when mnemonic is set.
    void SetFullText(const QString& text, bool mnemonic);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Fit();

    QString m_fullText;
    bool m_mnemonic = false;
    bool m_fitting = false;
};

// A simple combo box: an edit field over a list that is always shown. Up and Down in the
// edit field select the entry before or after the selected one, as clicking it would.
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
        m_edit->installEventFilter(this);
    }
    QLineEdit* m_edit;
    QListWidget* m_list;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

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
