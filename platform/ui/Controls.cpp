// The standard controls of the templates on Qt widgets, and their messages.
#include "platform/ui/internal/PlatformWindow.h"
#include "platform/ui/internal/ScreenDC.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>

namespace {

// --- widgets ----------------------------------------------------------------------------

// Frames and rectangles of a static control, in the system colours they stand for.
class CStaticFrame : public QWidget {
public:
    // The kind is one SS_ value that CreateControl has already masked with SS_TYPEMASK, so
    // paintEvent compares it whole instead of testing bits.
    CStaticFrame(QWidget* parent, DWORD kind) : QWidget(parent), m_kind(kind) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // SS_BLACKRECT and SS_BLACKFRAME match neither colour test below, so they keep this
        // colour.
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
        // A one-pixel pen draws the right and bottom edges one pixel past the rectangle it is
        // given. In a 10 by 10 widget the outline of a 9 by 9 rectangle covers pixels 0 to 9;
        // without the shrink those two edges would be clipped away.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    DWORD m_kind;
};

// Check boxes and radio buttons change their state on a click only when automatic.
class CCheckBox : public QCheckBox {
public:
    CCheckBox(QWidget* parent, bool automatic) : QCheckBox(parent), m_automatic(automatic) {}

protected:
    // The toolkit calls this on a click, before it emits clicked. Leaving the state alone still
    // lets clicked through, so the parent of a non-automatic box gets BN_CLICKED and sets the mark
    // itself with BM_SETCHECK.
    void nextCheckState() override {
        if (m_automatic)
            QCheckBox::nextCheckState();
    }

private:
    bool m_automatic;
};

class CRadioButton : public QRadioButton {
public:
    CRadioButton(QWidget* parent, bool automatic) : QRadioButton(parent), m_automatic(automatic) {}

protected:
    // A second click on a checked button leaves it checked. Unchecking the others is not done
    // here: MakeButton switches the toolkit's own exclusivity off and calls UncheckGroupSiblings
    // from the clicked handler.
    void nextCheckState() override {
        if (m_automatic)
            setChecked(true);
    }

private:
    bool m_automatic;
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
        // Focus given to the combo lands in the edit field. The list takes focus by a click but
        // not by Tab, so the pair counts as one stop in the tab order.
        setFocusProxy(m_edit);
        m_list->setFocusPolicy(Qt::ClickFocus);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    QLineEdit* m_edit;
    QListWidget* m_list;
};

// List box items with tab characters drawn at the list's tab stops.
class CTabStopDelegate : public QStyledItemDelegate {
public:
    // Stops and interval are in pixels; callers convert them from dialog units with MapDialogX
    // first.
    CTabStopDelegate(QObject* parent, double interval)
        : QStyledItemDelegate(parent), m_interval(interval) {}

    // LB_SETTABSTOPS fills this in one of two ways: no stops and an interval that repeats from the
    // left edge, or a list of stops with interval 0, which makes TabArray go on with the gap
    // between the last two.
    void SetStops(std::vector<double> stops, double interval) {
        m_stops = std::move(stops);
        m_interval = interval;
    }

    // Works in two passes: the style draws background, selection and focus for an item whose text
    // is emptied, then the text is drawn over it with the tab stops. Leaving the text in for the
    // first pass would draw it twice, once without the stops.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        QString text = item.text;
        item.text.clear();
        const QWidget* widget = item.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        // The text goes back before the rectangle is asked for, because the style works from the
        // item it is handed.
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
        // Text elision is off for these lists, so a long entry is cut at its own rectangle here.
        painter->setClipRect(textRect);
        painter->setFont(item.font);
        painter->setPen(
            item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(QRectF(textRect), text, layout);
        painter->restore();
    }

private:
    // Gives the stops set, followed by repeated ones until the width is covered. Stops 40 and 100
    // with interval 0 have a step of 60; at width 200 the result is 40, 100, 160, 220, as the
    // limit is 260.
    QList<qreal> TabArray(int width) const {
        QList<qreal> positions(m_stops.begin(), m_stops.end());
        double step = m_interval;
        if (!m_stops.empty() && m_interval <= 0)
            step = m_stops.size() > 1 ? m_stops.back() - m_stops[m_stops.size() - 2] : m_stops[0];
        // Stops that coincide or run backwards at the end give a step below 1. The loop below
        // would then hardly advance or not end at all, so the given stops are returned alone.
        if (step < 1)
            return positions;
        double next = positions.isEmpty() ? step : positions.back() + step;
        while (next <= width + step) {
            positions.append(next);
            next += step;
        }
        return positions;
    }

    std::vector<double> m_stops;
    double m_interval;
};

// --- item operations --------------------------------------------------------------------

void SelectListRow(QListWidget* list, int index) {
    // The toolkit keeps the selection and the current item apart, so both are reset. Any other
    // index must be a valid row, which ListMessage checks before it calls Select.
    if (index < 0) {
        list->clearSelection();
        list->setCurrentItem(nullptr);
        return;
    }
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    list->scrollToItem(list->item(index));
}

int SelectedListRow(const QListWidget* list) {
    // Reads the selection and not the current row, since a row can be current without being
    // selected. Gives -1 when nothing is selected, the value LB_GETCURSEL passes on.
    QModelIndexList rows = list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Serves list boxes and, through CSimpleComboOps, the list of a simple combo box. The widget is
// borrowed, not owned, and indexes are not checked here: Text, Data and SetData dereference the
// item, so callers must stay between 0 and Count() - 1.
class CListWidgetOps : public CStringListOps {
public:
    explicit CListWidgetOps(QListWidget* list) : m_list(list) {}
    int Count() const override { return m_list->count(); }
    QString Text(int index) const override { return m_list->item(index)->text(); }
    void Insert(int index, const QString& text) override {
        auto* item = new QListWidgetItem(text);
        item->setData(Qt::UserRole, qlonglong(0));
        m_list->insertItem(index, item);
    }
    void Remove(int index) override {
        // Asked before the removal, because afterwards the toolkit may have selected a neighbour
        // and the index means another entry. takeItem hands the item over to the caller, hence the
        // delete.
        bool selected = SelectedListRow(m_list) == index;
        delete m_list->takeItem(index);
        // The toolkit moves the selection to a neighbour; the platform leaves none.
        if (selected)
            SelectListRow(m_list, -1);
    }
    void Clear() override { m_list->clear(); }
    LPARAM Data(int index) const override {
        return LPARAM(m_list->item(index)->data(Qt::UserRole).toLongLong());
    }
    void SetData(int index, LPARAM data) override {
        m_list->item(index)->setData(Qt::UserRole, qlonglong(data));
    }
    int Selection() const override { return SelectedListRow(m_list); }
    void Select(int index) override { SelectListRow(m_list, index); }

protected:
    QListWidget* m_list;
};

// Differs from the plain list in Select alone, which also copies the entry into the edit field, or
// empties the field for -1. Setting text from code raises textChanged but not textEdited, so no
// CBN_EDITCHANGE follows.
class CSimpleComboOps : public CListWidgetOps {
public:
    explicit CSimpleComboOps(CSimpleCombo* combo) : CListWidgetOps(combo->m_list), m_combo(combo) {}
    void Select(int index) override {
        SelectListRow(m_list, index);
        m_combo->m_edit->setText(index < 0 ? QString() : Text(index));
    }

private:
    CSimpleCombo* m_combo;
};

class CComboOps : public CStringListOps {
public:
    explicit CComboOps(QComboBox* combo) : m_combo(combo) {}
    int Count() const override { return m_combo->count(); }
    QString Text(int index) const override { return m_combo->itemText(index); }
    void Insert(int index, const QString& text) override {
        // Index and typed text are both read before the insertion, since the toolkit's automatic
        // selection can overwrite the edit field. Unselect puts them back, so filling an empty
        // combo box keeps what the user typed.
        int before = m_combo->currentIndex();
        QString edit = EditText();
        m_combo->insertItem(index, text, qlonglong(0));
        // The toolkit selects the first item put into an empty combo box; the platform
        // selects nothing until told to.
        if (before < 0)
            Unselect(edit);
    }
    void Remove(int index) override {
        // Only the loss of the selected entry needs repair. The edit field then keeps its text
        // although no entry is selected any more.
        bool selected = m_combo->currentIndex() == index;
        QString edit = EditText();
        m_combo->removeItem(index);
        if (selected)
            Unselect(edit);
    }
    void Clear() override { m_combo->clear(); }
    LPARAM Data(int index) const override {
        return LPARAM(m_combo->itemData(index, Qt::UserRole).toLongLong());
    }
    void SetData(int index, LPARAM data) override {
        m_combo->setItemData(index, qlonglong(data), Qt::UserRole);
    }
    int Selection() const override { return m_combo->currentIndex(); }
    void Select(int index) override {
        m_combo->setCurrentIndex(index);
        // Selecting nothing on request empties the edit field, in contrast to Unselect, which
        // restores the text after an insertion or removal.
        if (index < 0 && m_combo->lineEdit())
            m_combo->lineEdit()->clear();
    }

private:
    QString EditText() const {
        return m_combo->lineEdit() ? m_combo->lineEdit()->text() : QString();
    }
    // The text is a copy taken before the list changed, because setting the index to -1 may itself
    // alter the edit field. The order of the two steps matters for the same reason.
    void Unselect(const QString& edit) {
        m_combo->setCurrentIndex(-1);
        if (m_combo->lineEdit())
            m_combo->lineEdit()->setText(edit);
    }
    QComboBox* m_combo;
};

// Changes made through messages send no selection notifications.
class CSilent {
public:
    // Saves the former flag instead of assuming false, so scopes can nest: an inner one leaves the
    // window silent until the outermost ends. The window must outlive the object, as the
    // destructor writes to it.
    explicit CSilent(HWND window) : m_window(window), m_was(window->m_silent) {
        window->m_silent = true;
    }
    ~CSilent() { m_window->m_silent = m_was; }
    CSilent(const CSilent&) = delete;
    CSilent& operator=(const CSilent&) = delete;

private:
    HWND m_window;
    bool m_was;
};

// --- list messages, shared by list boxes and combo boxes ---------------------------------

enum class CListOp {
    // Marks a message that is no list operation; ListBoxMessage and ComboBoxMessage pass such a
    // message to CommonProc.
    None,
    Add,
    Insert,
    Delete,
    Reset,
    Count,
    GetSelection,
    SetSelection,
    GetText,
    GetTextLength,
    GetData,
    SetData,
    Find,
    FindExact,
    SelectString,
};

// The LB_ and CB_ messages have different numbers for the same work. This function and ComboBoxOp
// map both sets onto CListOp, so that ListMessage needs one implementation. A new list message
// needs an entry in each map and a case there.
CListOp ListBoxOp(UINT message) {
    switch (message) {
    case LB_ADDSTRING:
        return CListOp::Add;
    case LB_INSERTSTRING:
        return CListOp::Insert;
    case LB_DELETESTRING:
        return CListOp::Delete;
    case LB_RESETCONTENT:
        return CListOp::Reset;
    case LB_GETCOUNT:
        return CListOp::Count;
    case LB_GETCURSEL:
        return CListOp::GetSelection;
    case LB_SETCURSEL:
        return CListOp::SetSelection;
    case LB_GETTEXT:
        return CListOp::GetText;
    case LB_GETTEXTLEN:
        return CListOp::GetTextLength;
    case LB_GETITEMDATA:
        return CListOp::GetData;
    case LB_SETITEMDATA:
        return CListOp::SetData;
    case LB_FINDSTRING:
        return CListOp::Find;
    case LB_FINDSTRINGEXACT:
        return CListOp::FindExact;
    case LB_SELECTSTRING:
        return CListOp::SelectString;
    default:
        return CListOp::None;
    }
}

CListOp ComboBoxOp(UINT message) {
    switch (message) {
    case CB_ADDSTRING:
        return CListOp::Add;
    case CB_INSERTSTRING:
        return CListOp::Insert;
    case CB_DELETESTRING:
        return CListOp::Delete;
    case CB_RESETCONTENT:
        return CListOp::Reset;
    case CB_GETCOUNT:
        return CListOp::Count;
    case CB_GETCURSEL:
        return CListOp::GetSelection;
    case CB_SETCURSEL:
        return CListOp::SetSelection;
    case CB_GETLBTEXT:
        return CListOp::GetText;
    case CB_GETLBTEXTLEN:
        return CListOp::GetTextLength;
    case CB_GETITEMDATA:
        return CListOp::GetData;
    case CB_SETITEMDATA:
        return CListOp::SetData;
    case CB_FINDSTRING:
        return CListOp::Find;
    case CB_FINDSTRINGEXACT:
        return CListOp::FindExact;
    case CB_SELECTSTRING:
        return CListOp::SelectString;
    default:
        return CListOp::None;
    }
}

// An index in wParam; -1 may come as a 16-bit 0xFFFF.
int IndexArg(WPARAM wParam) {
    auto value = intptr_t(wParam);
    if (value == 0xFFFF)
        return -1;
    // Values outside int become -1 instead of being cut down to an index that looks valid. A -1
    // that arrives as 0xFFFFFFFF in a wider wParam ends up as -1 this way too.
    if (value < INT32_MIN || value > INT32_MAX)
        return -1;
    return int(value);
}

QString TextArg(LPARAM lParam) {
    // A null pointer reads as empty text, because FromUtf8 accepts null.
    return FromUtf8(reinterpret_cast<const char*>(lParam));
}

// The first entry after start (wrapping round; start -1: from the top) that begins with
// text, or equals it when exact; letter case ignored. -1 when none does.
int FindEntry(const CStringListOps& list, int start, const QString& text, bool exact) {
    int count = list.Count();
    if (count == 0)
        return -1;
    // The search begins behind start and reaches start itself last. With 5 entries and start 3 the
    // order is 4, 0, 1, 2, 3; with start 4, first is 5 and the remainder below turns it into 0. A
    // start past the end counts as -1.
    int first = (start < 0 || start >= count) ? 0 : start + 1;
    for (int k = 0; k < count; ++k) {
        int i = (first + k) % count;
        QString entry = list.Text(i);
        bool match = exact ? entry.compare(text, Qt::CaseInsensitive) == 0
                           : entry.startsWith(text, Qt::CaseInsensitive);
        if (match)
            return i;
    }
    return -1;
}

// Where a sorted list takes text: after every entry that does not sort after it.
int SortedIndex(const CStringListOps& list, const QString& text) {
    // Relies on the entries being in order already. An equal text goes behind its equals: adding
    // "ALPHA" to "Alpha", "beta" gives index 1. When nothing sorts after the text the result is
    // the count, which appends it.
    int count = list.Count();
    for (int i = 0; i < count; ++i)
        if (list.Text(i).compare(text, Qt::CaseInsensitive) > 0)
            return i;
    return count;
}

// Carries out one operation for list boxes and combo boxes alike, through the window's
// CStringListOps, which must exist. Index and range are worked out once up front, and the cases
// that touch an existing entry test inRange, because the operations themselves do not check.
LRESULT ListMessage(HWND window, CListOp op, bool sorted, WPARAM wParam, LPARAM lParam) {
    CStringListOps& list = *window->m_list;
    CSilent silent(window);
    int index = IndexArg(wParam);
    int count = list.Count();
    bool inRange = index >= 0 && index < count;
    switch (op) {
    case CListOp::Add: {
        QString text = TextArg(lParam);
        // The position is returned so that the caller can address the new entry, for instance to
        // set its item data; in a sorted list it need not be the last one.
        int at = sorted ? SortedIndex(list, text) : count;
        list.Insert(at, text);
        return at;
    }
    case CListOp::Insert: {
        // A negative index appends and an index equal to the count is still allowed; anything
        // larger is refused. The sort style is ignored here, so an insertion can put a sorted list
        // out of order.
        int at = index < 0 ? count : index;
        if (at > count)
            return LB_ERR;
        list.Insert(at, TextArg(lParam));
        return at;
    }
    case CListOp::Delete:
        if (!inRange)
            return LB_ERR;
        list.Remove(index);
        // Counted afresh, since the count taken above still includes the removed entry.
        return list.Count();
    case CListOp::Reset:
        list.Clear();
        return LB_OKAY;
    case CListOp::Count:
        return count;
    case CListOp::GetSelection:
        return list.Selection();
    case CListOp::SetSelection:
        // An index of -1 is the usual way to clear the selection, and it yields LB_ERR although it
        // worked. Other indexes out of range clear the selection as well.
        if (!inRange) {
            list.Select(-1);
            return LB_ERR;
        }
        list.Select(index);
        return index;
    case CListOp::GetText: {
        if (!inRange || !lParam)
            return LB_ERR;
        // The caller's buffer holds GetTextLength + 1 bytes, as the platform requires.
        std::string text = ToUtf8(list.Text(index));
        // The terminating NUL is copied along but is not part of the length returned.
        std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return LRESULT(text.size());
    }
    case CListOp::GetTextLength:
        // Counts UTF-8 bytes, not characters, so that it agrees with what GetText writes: "é"
        // counts as 2.
        return inRange ? LRESULT(ToUtf8(list.Text(index)).size()) : LB_ERR;
    case CListOp::GetData:
        return inRange ? list.Data(index) : LB_ERR;
    case CListOp::SetData:
        if (!inRange)
            return LB_ERR;
        list.SetData(index, lParam);
        return LB_OKAY;
    case CListOp::Find:
    case CListOp::FindExact:
        // The index is the entry after which the search starts, so it is deliberately not
        // range-checked; -1 searches from the top.
        return FindEntry(list, index, TextArg(lParam), op == CListOp::FindExact);
    case CListOp::SelectString: {
        // Matches by beginning, not by the whole text. When nothing matches, the selection stays
        // as it was and -1 is returned.
        int found = FindEntry(list, index, TextArg(lParam), false);
        if (found >= 0)
            list.Select(found);
        return found;
    }
    case CListOp::None:
        break;
    }
    return 0;
}

// --- per class --------------------------------------------------------------------------

QListWidget* ListWidgetOf(HWND window) {
    if (auto* list = qobject_cast<QListWidget*>(window->m_widget.data()))
        return list;
    // CSimpleCombo declares no Q_OBJECT, so qobject_cast cannot recognise it and dynamic_cast is
    // needed.
    if (auto* simple = dynamic_cast<CSimpleCombo*>(window->m_widget.data()))
        return simple->m_list;
    return nullptr;
}

// Finds the edit field of an edit control or of either kind of editable combo box. The result is
// null for a drop-down list, and callers use that to tell whether the control has text of its own
// or shows a selected entry.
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

LRESULT ListBoxMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    QListWidget* list = ListWidgetOf(window);
    switch (message) {
    case LB_SETTOPINDEX: {
        int index = IndexArg(wParam);
        if (index < 0 || index >= list->count())
            return LB_ERR;
        // The toolkit puts off laying out new items. Forcing the layout first makes sure that
        // scrolling works with the positions of the entries now in the list.
        list->doItemsLayout();
        list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
        return LB_OKAY;
    }
    case LB_GETTOPINDEX: {
        if (list->count() == 0)
            return 0;
        // The row under a point just inside the viewport's corner is the top one. If no row lies
        // there, the scroll bar's value stands in.
        QModelIndex top = list->indexAt(QPoint(1, 1));
        return top.isValid() ? top.row() : list->verticalScrollBar()->value();
    }
    case LB_SETTABSTOPS: {
        if (!(window->m_style & LBS_USETABSTOPS))
            return FALSE;
        HWND dialog = DialogOf(window);
        if (!dialog)
            return FALSE;
        // Tab stops arrive in dialog units, and the dialog's state is what MapDialogX needs to
        // turn them into pixels. A list outside a dialog therefore cannot set them.
        const CDialogState& state = *dialog->m_dialog;
        auto* delegate = dynamic_cast<CTabStopDelegate*>(list->itemDelegate());
        if (!delegate)
            return FALSE;
        auto count = int(wParam);
        const int* stops = reinterpret_cast<const int*>(lParam);
        // No stops means the default of one every 32 dialog units, the same as MakeListBox sets at
        // creation. One value is a repeating distance; several are separate positions.
        if (count <= 0 || !stops) {
            delegate->SetStops({}, MapDialogX(state, 32));
        } else if (count == 1) {
            delegate->SetStops({}, MapDialogX(state, stops[0]));
        } else {
            std::vector<double> pixels;
            for (int i = 0; i < count; ++i)
                pixels.push_back(MapDialogX(state, stops[i]));
            // Interval 0 tells TabArray to continue past the last stop with the distance between
            // the last two.
            delegate->SetStops(std::move(pixels), 0);
        }
        // Changing the delegate's stops does not repaint the entries by itself.
        list->viewport()->update();
        return TRUE;
    }
    default:
        break;
    }
    CListOp op = ListBoxOp(message);
    if (op != CListOp::None)
        return ListMessage(window, op, window->m_style & LBS_SORT, wParam, lParam);
    return CommonProc(window, message, wParam, lParam);
}

LRESULT ComboBoxMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Either pointer may be null: a drop-down list has no edit field, and a simple combo box is no
    // QComboBox. The cases below test them before use.
    QLineEdit* edit = LineEditOf(window);
    auto* combo = qobject_cast<QComboBox*>(window->m_widget.data());
    switch (message) {
    // Handled here and not in ListMessage because the text must go as well: for a simple combo
    // box, Clear empties just the list.
    case CB_RESETCONTENT: {
        CSilent silent(window);
        window->m_list->Clear();
        if (edit)
            edit->clear();
        return CB_OKAY;
    }
    case CB_LIMITTEXT:
        // A limit of 0 asks for the largest one, 32767 characters.
        if (edit)
            edit->setMaxLength(wParam ? int(wParam) : 32767);
        return TRUE;
    case CB_SHOWDROPDOWN:
        if (combo) {
            if (wParam)
                combo->showPopup();
            else
                combo->hidePopup();
        }
        return TRUE;
    case CB_GETDROPPEDSTATE:
        // A simple combo box reports FALSE, although its list is on view, because it has no list
        // to drop down.
        return combo && combo->view() && combo->view()->isVisible() ? TRUE : FALSE;
    default:
        break;
    }
    CListOp op = ComboBoxOp(message);
    if (op != CListOp::None)
        return ListMessage(window, op, window->m_style & CBS_SORT, wParam, lParam);
    return CommonProc(window, message, wParam, lParam);
}

QAbstractButton* ButtonOf(HWND window) {
    return qobject_cast<QAbstractButton*>(window->m_widget.data());
}

LRESULT ButtonMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for a group box, which shares this function but is no QAbstractButton; the cases below
    // test for it.
    QAbstractButton* button = ButtonOf(window);
    auto* check = qobject_cast<QCheckBox*>(button);
    bool checkable =
        window->m_kind == CWindowKind::CheckBox || window->m_kind == CWindowKind::RadioButton;
    switch (message) {
    case BM_GETCHECK:
        // The partial state is tested first, since isChecked() is also true for it.
        if (check)
            return check->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                   : check->isChecked()                        ? BST_CHECKED
                                                               : BST_UNCHECKED;
        return checkable && button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        // On a box with two states BST_INDETERMINATE reaches the other branch and unchecks it.
        // Setting a state from code emits no clicked, so no BN_CLICKED follows; other radio
        // buttons of the group are left alone, which is why CheckRadioButton sends a message to
        // each one.
        if (check && wParam == BST_INDETERMINATE && check->isTristate())
            check->setCheckState(Qt::PartiallyChecked);
        else if (checkable && button)
            button->setChecked(wParam == BST_CHECKED);
        return 0;
    case BM_GETSTATE: {
        // Combines bits: the check mark, then one for a button held down and one for the focus. A
        // partially checked box shows up as BST_CHECKED here; BM_GETCHECK tells them apart.
        LRESULT state = 0;
        if (checkable && button && button->isChecked())
            state |= BST_CHECKED;
        if (button && button->isDown())
            state |= 0x0004;
        if (button && button->hasFocus())
            state |= 0x0008;
        return state;
    }
    case BM_SETSTATE:
        if (button)
            button->setDown(wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        // Replaces the type bits and keeps the rest of the style. The window's kind and widget
        // stay what they were at creation, so in the widget this changes no more than whether a
        // push button is the default one.
        window->m_style = (window->m_style & ~BS_TYPEMASK) | (DWORD(wParam) & BS_TYPEMASK);
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setDefault((window->m_style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        return 0;
    }
    case BM_CLICK:
        // Takes the same path as a click by the user: an automatic button changes its state,
        // clicked is emitted and the parent gets BN_CLICKED. A disabled button does nothing.
        if (button)
            button->click();
        return 0;
    default:
        return CommonProc(window, message, wParam, lParam);
    }
}

void UncheckGroupSiblings(HWND radio) {
    HWND dialog = radio->m_parent;
    if (!dialog)
        return;
    const auto& children = dialog->m_children;
    auto it = std::find(children.begin(), children.end(), radio);
    if (it == children.end())
        return;
    // A group runs from the nearest control at or before the button with WS_GROUP up to the next
    // one with it. For children A (group), B, C, D (group) and a click on C, first goes from 2 to
    // 0 and last stops at 3, so A to C are looked at. This relies on m_children keeping the
    // template's order.
    size_t at = size_t(it - children.begin());
    size_t first = at;
    while (first > 0 && !(children[first]->m_style & WS_GROUP))
        --first;
    size_t last = at + 1;
    while (last < children.size() && !(children[last]->m_style & WS_GROUP))
        ++last;
    for (size_t i = first; i < last; ++i) {
        HWND other = children[i];
        if (other == radio || other->m_kind != CWindowKind::RadioButton)
            continue;
        // Non-automatic radio buttons are left to the dialog, as they are on a click of their own.
        // Unchecking emits no clicked, so the siblings send no notification.
        if ((other->m_style & BS_TYPEMASK) != BS_AUTORADIOBUTTON)
            continue;
        if (QAbstractButton* button = ButtonOf(other))
            button->setChecked(false);
    }
}

// Text shown by the control itself.
std::string ControlText(HWND window) {
    // Edit fields and combo boxes are asked for their text, because the user can change it. The
    // other kinds return m_text, the text as it was set, including any '&' of a mnemonic.
    switch (window->m_kind) {
    case CWindowKind::Edit:
        return ToUtf8(LineEditOf(window)->text());
    case CWindowKind::ComboBox: {
        if (QLineEdit* edit = LineEditOf(window))
            return ToUtf8(edit->text());
        int selected = window->m_list->Selection();
        return selected < 0 ? std::string() : ToUtf8(window->m_list->Text(selected));
    }
    default:
        return window->m_text;
    }
}

void ApplyLabelText(HWND window) {
    auto* label = qobject_cast<QLabel*>(window->m_widget.data());
    if (!label)
        return;
    // Without a buddy the toolkit shows '&' as it stands, which is what SS_NOPREFIX asks for. A
    // label with a mnemonic but no control after it becomes its own buddy, so that the '&' is
    // still hidden.
    bool mnemonic =
        !(window->m_style & SS_NOPREFIX) && window->m_text.find('&') != std::string::npos;
    // A label shows its mnemonic only with a buddy, which the next control is.
    label->setBuddy(mnemonic ? (window->m_buddy ? window->m_buddy.data() : label) : nullptr);
    label->setText(FromUtf8(window->m_text.c_str()));
}

LRESULT SetControlText(HWND window, const char* text) {
    // A null text empties the control.
    std::string value = text ? text : "";
    QWidget* widget = window->m_widget.data();
    switch (window->m_kind) {
    case CWindowKind::Edit:
        // A text that differs from the present one raises textChanged, so the parent gets
        // EN_CHANGE for it.
        LineEditOf(window)->setText(FromUtf8(value.c_str()));
        return TRUE;
    case CWindowKind::ComboBox:
        if (QLineEdit* edit = LineEditOf(window)) {
            // Raises no CBN_EDITCHANGE, since the handlers of both editable combo kinds listen to
            // textEdited, which reports typing by the user.
            edit->setText(FromUtf8(value.c_str()));
            return TRUE;
        }
        return CB_ERR; // a drop-down list shows only its entries
    case CWindowKind::Label:
        window->m_text = value;
        ApplyLabelText(window);
        return TRUE;
    case CWindowKind::GroupBox:
        window->m_text = value;
        static_cast<QGroupBox*>(widget)->setTitle(FromUtf8(value.c_str()));
        return TRUE;
    case CWindowKind::PushButton:
    case CWindowKind::CheckBox:
    case CWindowKind::RadioButton:
        window->m_text = value;
        ButtonOf(window)->setText(FromUtf8(value.c_str()));
        return TRUE;
    default:
        // Frames, icons and unknown classes just remember the text; an icon's picture does not
        // follow it.
        window->m_text = value;
        return TRUE;
    }
}

void NotifyFocus(HWND window, UINT message) {
    bool gained = message == WM_SETFOCUS;
    switch (window->m_kind) {
    case CWindowKind::Edit:
        NotifyParent(window, gained ? EN_SETFOCUS : EN_KILLFOCUS);
        break;
    case CWindowKind::ComboBox:
        NotifyParent(window, gained ? CBN_SETFOCUS : CBN_KILLFOCUS);
        break;
    case CWindowKind::ListBox:
        // List boxes report focus changes on request of their style, while edit fields and combo
        // boxes report them regardless. Buttons and statics report none.
        if (window->m_style & LBS_NOTIFY)
            NotifyParent(window, gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
        break;
    default:
        break;
    }
}

CWindowKind KindOf(const CDialogItem& item) {
    // Class names are compared without regard to case, and a null name counts as empty. A name
    // that matches none of the classes becomes CWindowKind::Other, for which CreateControl makes a
    // plain widget.
    QString name = QString::fromLatin1(item.className ? item.className : "");
    auto is = [&](const char* other) { return name.compare(other, Qt::CaseInsensitive) == 0; };
    if (is(WC_BUTTON)) {
        switch (item.style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE:
            return CWindowKind::CheckBox;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return CWindowKind::RadioButton;
        case BS_GROUPBOX:
            return CWindowKind::GroupBox;
        default:
            return CWindowKind::PushButton;
        }
    }
    if (is(WC_STATIC)) {
        switch (item.style & SS_TYPEMASK) {
        case SS_ICON:
            return CWindowKind::Icon;
        case SS_BLACKRECT:
        case SS_GRAYRECT:
        case SS_WHITERECT:
        case SS_BLACKFRAME:
        case SS_GRAYFRAME:
        case SS_WHITEFRAME:
            return CWindowKind::Frame;
        default:
            return CWindowKind::Label;
        }
    }
    if (is(WC_EDIT))
        return CWindowKind::Edit;
    if (is(WC_LISTBOX))
        return CWindowKind::ListBox;
    if (is(WC_COMBOBOX))
        return CWindowKind::ComboBox;
    return CWindowKind::Other;
}

Qt::Alignment StaticAlignment(DWORD style) {
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        return Qt::AlignHCenter | Qt::AlignTop;
    case SS_RIGHT:
        return Qt::AlignRight | Qt::AlignTop;
    default:
        return Qt::AlignLeft | Qt::AlignTop;
    }
}

QWidget* MakeLabel(HWND window, QWidget* parent, const CDialogItem& item) {
    auto* label = new CHost<QLabel>(parent);
    // Keeps the toolkit from reading text with angle brackets as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(StaticAlignment(item.style));
    DWORD kind = item.style & SS_TYPEMASK;
    label->setWordWrap(kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
    label->setFocusPolicy(Qt::NoFocus);
    // The text is stored but not shown yet: whether its '&' is a mnemonic also sets the buddy, and
    // that is the next control, which does not exist so far. FinishControls shows it later.
    window->m_text = item.text ? item.text : "";
    return label;
}

QWidget* MakeIcon(HWND window, QWidget* parent, const CDialogItem& item) {
    auto* label = new CHost<QLabel>(parent);
    window->m_text = item.text ? item.text : "";
    // The text holds the icon's number, with or without a leading '#': "#101" and "101" both load
    // icon 101. Text that does not start with a number gives 0. If LoadIcon finds nothing, the
    // control stays blank.
    const char* digits = window->m_text.c_str();
    if (*digits == '#')
        ++digits;
    if (HICON icon = LoadIcon(UINT(std::atoi(digits)))) {
        label->setPixmap(icon->pixmap.scaled(32, 32));
        window->m_icon = icon;
    }
    return label;
}

QWidget* MakeButton(HWND window, QWidget* parent, const CDialogItem& item) {
    QString text = FromUtf8(item.text);
    window->m_text = item.text ? item.text : "";
    DWORD type = item.style & BS_TYPEMASK;
    switch (window->m_kind) {
    case CWindowKind::CheckBox: {
        auto* box = new CHost<CCheckBox>(parent, type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE);
        box->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        box->setText(text);
        // Listens to clicked and not to a change of state, so that BM_SETCHECK sends no
        // notification and a click on a non-automatic box does.
        QObject::connect(box, &QAbstractButton::clicked, [window] {
            CDispatchScope scope;
            NotifyParent(window, BN_CLICKED);
        });
        return box;
    }
    case CWindowKind::RadioButton: {
        bool automatic = type == BS_AUTORADIOBUTTON;
        auto* radio = new CHost<CRadioButton>(parent, automatic);
        // The toolkit would treat all radio buttons with the same parent as one group. A dialog
        // can hold several, separated by WS_GROUP, so UncheckGroupSiblings does this work.
        radio->setAutoExclusive(false);
        radio->setText(text);
        QObject::connect(radio, &QAbstractButton::clicked, [window, automatic] {
            CDispatchScope scope;
            if (!IsWindow(window))
                return;
            // Comes before the notification, so that a parent asking for the checked button in its
            // BN_CLICKED handler finds a single one among the group's automatic buttons.
            if (automatic)
                UncheckGroupSiblings(window);
            NotifyParent(window, BN_CLICKED);
        });
        return radio;
    }
    case CWindowKind::GroupBox: {
        auto* group = new CHost<QGroupBox>(text, parent);
        group->setFocusPolicy(Qt::NoFocus);
        return group;
    }
    default: {
        auto* push = new CHost<QPushButton>(text, parent);
        // Enter is the dialog's business (default button), not the toolkit's.
        push->setAutoDefault(false);
        push->setDefault(type == BS_DEFPUSHBUTTON);
        QObject::connect(push, &QAbstractButton::clicked, [window] {
            CDispatchScope scope;
            NotifyParent(window, BN_CLICKED);
        });
        return push;
    }
    }
}

QWidget* MakeEdit(HWND window, QWidget* parent, const CDialogItem& item) {
    auto* edit = new CHost<QLineEdit>(parent);
    edit->setFrame(item.style & WS_BORDER);
    if (item.style & ES_CENTER)
        edit->setAlignment(Qt::AlignHCenter);
    else if (item.style & ES_RIGHT)
        edit->setAlignment(Qt::AlignRight);
    if (item.style & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
    edit->setReadOnly(item.style & ES_READONLY);
    // Set before the connection below is made, so the text from the template sends no EN_CHANGE
    // while the dialog is still being built.
    edit->setText(FromUtf8(item.text));
    // Like the platform's edit controls, every change is reported, typed or set.
    QObject::connect(edit, &QLineEdit::textChanged, [window] {
        CDispatchScope scope;
        NotifyParent(window, EN_CHANGE);
    });
    return edit;
}

void SetupList(QListWidget* list, DWORD style, bool frame) {
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    list->setTextElideMode(Qt::ElideNone);
    // Without WS_VSCROLL there is no vertical bar however many entries there are. With it the bar
    // comes when needed, or stays in view with LBS_DISABLENOSCROLL.
    list->setVerticalScrollBarPolicy(!(style & WS_VSCROLL)           ? Qt::ScrollBarAlwaysOff
                                     : (style & LBS_DISABLENOSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                     : Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                            : Qt::ScrollBarAlwaysOff);
    if (!frame)
        list->setFrameShape(QFrame::NoFrame);
}

QWidget* MakeListBox(HWND window, QWidget* parent, const CDialogItem& item,
                     const CDialogState& dialog) {
    auto* list = new CHost<QListWidget>(parent);
    SetupList(list, item.style, item.style & WS_BORDER);
    // Installed whether or not the list uses tab stops; LB_SETTABSTOPS checks the style before it
    // changes them. The list is the delegate's parent and deletes it.
    list->setItemDelegate(new CTabStopDelegate(list, MapDialogX(dialog, 32)));
    window->m_list = std::make_unique<CListWidgetOps>(list);
    // Read once and copied into the handlers, so a later change of the window's style does not
    // alter which notifications are sent.
    bool notify = item.style & LBS_NOTIFY;
    QObject::connect(list, &QListWidget::itemSelectionChanged, [window, notify] {
        CDispatchScope scope;
        if (notify)
            NotifyParent(window, LBN_SELCHANGE);
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, [window, notify] {
        CDispatchScope scope;
        if (notify)
            NotifyParent(window, LBN_DBLCLK);
    });
    return list;
}

QWidget* MakeComboBox(HWND window, QWidget* parent, const CDialogItem& item,
                      const CDialogState& dialog) {
    DWORD type = item.style & CBS_TYPEMASK;
    if (type == CBS_SIMPLE) {
        auto* simple = new CHost<CSimpleCombo>(parent);
        SetupList(simple->m_list, item.style | WS_VSCROLL, true);
        simple->m_edit->setAcceptDrops(false);
        window->m_list = std::make_unique<CSimpleComboOps>(simple);
        QListWidget* list = simple->m_list;
        QObject::connect(list, &QListWidget::itemSelectionChanged, [window, simple, list] {
            CDispatchScope scope;
            // Messages change the selection inside a CSilent scope. They set the edit field
            // themselves where needed, so this handler must neither overwrite it nor notify the
            // parent then.
            if (!IsWindow(window) || window->m_silent)
                return;
            int row = SelectedListRow(list);
            // Copied before the notification, so the parent reads the new text in its
            // CBN_SELCHANGE handler. Losing the selection leaves the edit field as it is.
            if (row >= 0)
                simple->m_edit->setText(list->item(row)->text());
            NotifyParent(window, CBN_SELCHANGE);
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, [window] {
            CDispatchScope scope;
            NotifyParent(window, CBN_DBLCLK);
        });
        QObject::connect(simple->m_edit, &QLineEdit::textEdited, [window] {
            CDispatchScope scope;
            NotifyParent(window, CBN_EDITCHANGE);
        });
        return simple;
    }
    auto* combo = new CHost<QComboBox>(parent);
    // A drop-down list gets no edit field, and that is how LineEditOf and the text functions tell
    // it from CBS_DROPDOWN.
    combo->setEditable(type == CBS_DROPDOWN);
    // Otherwise pressing Enter in the edit field would add the typed text to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (QLineEdit* edit = combo->lineEdit()) {
        // An editable combo box comes with a completer that would extend what the user types.
        edit->setCompleter(nullptr);
        edit->setAcceptDrops(false);
        QObject::connect(edit, &QLineEdit::textEdited, [window] {
            CDispatchScope scope;
            NotifyParent(window, CBN_EDITCHANGE);
        });
    }
    // The template's height covers the closed box and its dropped list together. If it maps to 120
    // pixels, the closed box takes 24 and a row 18, then 96 / 18 gives 5 visible rows. The lower
    // bounds of 1 prevent a division by zero and an empty list.
    int listHeight = MapDialogY(dialog, item.cy) - combo->sizeHint().height();
    int itemHeight = QFontMetrics(parent->font()).height() + 2;
    combo->setMaxVisibleItems(std::max(1, listHeight / std::max(1, itemHeight)));
    window->m_list = std::make_unique<CComboOps>(combo);
    // The toolkit emits activated when the user picks an entry, not when code sets the index, so
    // CB_SETCURSEL sends no CBN_SELCHANGE. Picking the entry already selected does send one.
    QObject::connect(combo, &QComboBox::activated, [window] {
        CDispatchScope scope;
        NotifyParent(window, CBN_SELCHANGE);
    });
    return combo;
}

} // namespace

std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

QString FromUtf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

int CopyText(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // The size includes the terminating NUL. Copying "aé" (3 bytes) into 3 bytes starts with
    // length 2; the byte there continues the "é", so the length drops to 1 and "a" is stored. The
    // result is the number of bytes copied without the NUL.
    size_t length = std::min(text.size(), size_t(size - 1));
    // Cut on a character boundary, never inside a UTF-8 sequence.
    while (length > 0 && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return int(length);
}

HWND CreateControl(HWND dialog, const CDialogItem& item) {
    QWidget* parent = dialog->m_widget;
    const CDialogState& state = *dialog->m_dialog;
    CWindowKind kind = KindOf(item);
    // The window object comes before its widget because the Make functions store text, list
    // operations and the icon in it, and their signal handlers capture its handle.
    HWND window = RegisterWindow(std::make_unique<CPlatformWindow>(kind, item.style, item.id));
    window->m_parent = dialog;
    // The order of creation is kept for good reason: UncheckGroupSiblings finds groups by it,
    // FinishControls takes the next child as a label's buddy, and GetDlgItem returns the first
    // child with an id.
    dialog->m_children.push_back(window);

    QWidget* widget = nullptr;
    switch (kind) {
    case CWindowKind::Label:
        widget = MakeLabel(window, parent, item);
        break;
    case CWindowKind::Icon:
        widget = MakeIcon(window, parent, item);
        break;
    case CWindowKind::Frame:
        widget = new CHost<CStaticFrame>(parent, item.style & SS_TYPEMASK);
        window->m_text = item.text ? item.text : "";
        break;
    case CWindowKind::PushButton:
    case CWindowKind::CheckBox:
    case CWindowKind::RadioButton:
    case CWindowKind::GroupBox:
        widget = MakeButton(window, parent, item);
        break;
    case CWindowKind::Edit:
        widget = MakeEdit(window, parent, item);
        break;
    case CWindowKind::ListBox:
        widget = MakeListBox(window, parent, item, state);
        break;
    case CWindowKind::ComboBox:
        widget = MakeComboBox(window, parent, item, state);
        break;
    default:
        widget = new CHost<QWidget>(parent);
        window->m_text = item.text ? item.text : "";
        break;
    }
    window->m_widget = widget;
    // The cast is not tested, so each widget made above has to be a CHost, the wrapper that
    // supplies CHostLink. A new kind of control must be created the same way.
    dynamic_cast<CHostLink*>(widget)->m_window = window;
    // Files dropped anywhere on a dialog go to the dialog, not into a text field.
    widget->setAcceptDrops(false);

    // Kinds the user works with can be focused by a click even without WS_TABSTOP; labels, frames,
    // icons and group boxes cannot. With WS_TABSTOP any kind takes focus by Tab and by click,
    // which overrides what the Make functions set.
    bool takesInput = kind == CWindowKind::Edit || kind == CWindowKind::ListBox ||
                      kind == CWindowKind::ComboBox || kind == CWindowKind::PushButton ||
                      kind == CWindowKind::CheckBox || kind == CWindowKind::RadioButton;
    if (item.style & WS_TABSTOP)
        widget->setFocusPolicy(Qt::StrongFocus);
    else
        widget->setFocusPolicy(takesInput ? Qt::ClickFocus : Qt::NoFocus);

    // A simple combo box keeps the template's full height, as its list is part of the widget.
    int height = MapDialogY(state, item.cy);
    if (kind == CWindowKind::ComboBox && (item.style & CBS_TYPEMASK) != CBS_SIMPLE)
        height = widget->sizeHint().height(); // the template's height includes the list
    widget->setGeometry(MapDialogX(state, item.x), MapDialogY(state, item.y),
                        MapDialogX(state, item.cx), height);
    widget->setEnabled(!(item.style & WS_DISABLED));
    widget->setVisible(item.style & WS_VISIBLE);
    return window;
}

void FinishControls(HWND dialog) {
    // Must run after CreateControl has made every control of the dialog, since each label is tied
    // to the child after it. This is also the step that first shows the labels' texts. A label at
    // the end has no buddy.
    const auto& children = dialog->m_children;
    for (size_t i = 0; i < children.size(); ++i) {
        HWND control = children[i];
        if (control->m_kind != CWindowKind::Label)
            continue;
        if (i + 1 < children.size())
            control->m_buddy = children[i + 1]->m_widget;
        ApplyLabelText(control);
    }
}

LRESULT ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window->m_widget) // only while the toolkit tears everything down
        return CommonProc(window, message, wParam, lParam);
    // Text and focus are treated alike for all kinds and are answered first. What remains goes to
    // the function for the kind, and messages that it does not know end in CommonProc.
    switch (message) {
    case WM_SETTEXT:
        return SetControlText(window, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT:
        return CopyText(ControlText(window), reinterpret_cast<char*>(lParam), int(wParam));
    case WM_GETTEXTLENGTH:
        // The length is in UTF-8 bytes without the NUL, so a buffer one byte larger takes the
        // whole text, as GetDlgItemInt uses it.
        return LRESULT(ControlText(window).size());
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The toolkit handles the focus change before the parent hears of it, so the parent's
        // handler meets a control that is already up to date.
        RunQtDefault(window, message);
        NotifyFocus(window, message);
        return 0;
    default:
        break;
    }
    switch (window->m_kind) {
    case CWindowKind::ListBox:
        return ListBoxMessage(window, message, wParam, lParam);
    case CWindowKind::ComboBox:
        return ComboBoxMessage(window, message, wParam, lParam);
    case CWindowKind::PushButton:
    case CWindowKind::CheckBox:
    case CWindowKind::RadioButton:
    case CWindowKind::GroupBox:
        return ButtonMessage(window, message, wParam, lParam);
    case CWindowKind::Edit: {
        auto* edit = LineEditOf(window);
        switch (message) {
        case EM_LIMITTEXT:
            edit->setMaxLength(wParam ? int(std::min<WPARAM>(wParam, 32767)) : 32767);
            return 0;
        case EM_SETSEL: {
            // Positions count the toolkit's characters, not UTF-8 bytes. A negative start removes
            // the selection, and a negative or too large end means the end of the text: 1 and -1
            // on "hello" select the 4 characters from position 1.
            auto start = int(intptr_t(wParam));
            auto end = int(lParam);
            if (start < 0) {
                edit->deselect();
                return 0;
            }
            if (end < 0 || end > edit->text().size())
                end = int(edit->text().size());
            edit->setSelection(start, end - start);
            return 0;
        }
        case EM_GETSEL: {
            // Without a selection, start and end are both the cursor position. The two are packed
            // into 16 bits each, which the length limit of 32767 allows.
            int start =
                edit->hasSelectedText() ? int(edit->selectionStart()) : edit->cursorPosition();
            int end = start + int(edit->selectedText().size());
            return MAKELONG(WORD(start), WORD(end));
        }
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return CommonProc(window, message, wParam, lParam);
}

// --- dialog items -----------------------------------------------------------------------

HWND GetDlgItem(HWND dialog, int id) {
    if (!IsWindow(dialog))
        return nullptr;
    // The first child in template order wins when several share an id. Handles that are no longer
    // windows are passed over.
    for (HWND control : dialog->m_children)
        if (control->m_id == id && IsWindow(control))
            return control;
    return nullptr;
}

int GetDlgCtrlID(HWND control) {
    return IsWindow(control) ? control->m_id : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
    return SetWindowText(GetDlgItem(dialog, id), text);
}

int GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
    return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    char text[16];
    // The signed form keeps the low 16 bits: 65535 is shown as -1 and 40000 as -25536. The
    // unsigned form prints the whole value.
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", int(int16_t(value)));
    else
        std::snprintf(text, sizeof text, "%u", unsigned(value));
    return SetDlgItemText(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    // Set to FALSE at the start so that each early return reports failure. The result 0 alone
    // cannot, since "0" is valid text.
    if (translated)
        *translated = FALSE;
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return 0;
    // One byte more than the length leaves room for the NUL; the second step trims the string to
    // what was copied.
    std::string text(size_t(GetWindowTextLength(control)) + 1, '\0');
    text.resize(size_t(GetWindowText(control, text.data(), int(text.size()))));

    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0;
    while (i < text.size() && blank(text[i]))
        ++i;
    bool negative = false;
    // A minus sign is taken in signed mode alone. Otherwise it stays in place and fails the digit
    // test, so "-5" read as unsigned gives 0 and FALSE.
    if (i < text.size() && (text[i] == '+' || (text[i] == '-' && isSigned))) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !digit(text[i]))
        return 0;
    // The cap keeps a long row of digits from overflowing: "999999999" stays at 100000 from the
    // sixth digit on, which both range checks below reject.
    long value = 0;
    for (; i < text.size() && digit(text[i]); ++i)
        value = std::min(value * 10 + (text[i] - '0'), 100000L); // past any 16-bit value
    while (i < text.size() && blank(text[i]))
        ++i;
    // Blanks may follow the number, but anything else, as in "12x", makes the whole text invalid.
    if (i != text.size())
        return 0;
    if (negative)
        value = -value;
    if (isSigned ? (value < -32768 || value > 32767) : value > 65535)
        return 0;
    if (translated)
        *translated = TRUE;
    // A negative number comes back converted to unsigned, so the caller of the signed form has to
    // convert it back.
    return UINT(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND button = GetDlgItem(dialog, id);
    if (!button)
        return FALSE;
    SendMessage(button, BM_SETCHECK, check);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return UINT(SendDlgItemMessage(dialog, id, BM_GETCHECK));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    if (!IsWindow(dialog))
        return FALSE;
    // Works on a copy, because handling a message may change the dialog's children and so
    // invalidate a loop over the original. Both ends of the range are included, and a check value
    // outside it unchecks them all.
    std::vector<HWND> children = dialog->m_children;
    for (HWND control : children)
        if (control->m_id >= first && control->m_id <= last)
            SendMessage(control, BM_SETCHECK, control->m_id == check ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}
