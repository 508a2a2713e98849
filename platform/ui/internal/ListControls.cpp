// List boxes and combo boxes: their entries behind one interface, and their messages.
#include "platform/ui/internal/ListControls.h"
#include "platform/ui/internal/ControlMessages.h"
#include "platform/ui/internal/ControlWidgets.h"
#include "platform/ui/internal/TextConversion.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QScrollBar>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The first entry in view, or -1 for an empty list.
int TopListRow(QListWidget* list) {
    if (list->count() == 0)
        return -1;
    QModelIndex top = list->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : list->verticalScrollBar()->value();
}

// As far as the list scrolls towards having entry index at the top.
void ScrollListToTop(QListWidget* list, int index) {
    list->doItemsLayout();
    list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
}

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
    // An entry without item data reads as 0, as one inserted alone does.
    void InsertMany(int index, const QList<QString>& texts) override {
        m_list->insertItems(index, texts);
    }
    void Remove(int index) override {
        bool selected = SelectedListRow(m_list) == index;
        // The toolkit scrolls to the entry that becomes current; the platform's list box
        // keeps its top entry where it is (one up when an entry above it goes).
        int top = TopListRow(m_list);
        if (index < top)
            --top;
        bool autoScroll = m_list->hasAutoScroll();
        m_list->setAutoScroll(false);
        delete m_list->takeItem(index);
        // The toolkit moves the selection to a neighbour; the platform leaves none.
        if (selected)
            SelectListRow(m_list, -1);
        m_list->setAutoScroll(autoScroll);
        // Laying out every entry again is only needed to move the top: a long queue list
        // that loses its first entry would pay for all the others each time.
        const bool stays = m_list->verticalScrollMode() == QAbstractItemView::ScrollPerItem &&
                           m_list->verticalScrollBar()->value() == top;
        if (top >= 0 && top < m_list->count() && !stays)
            ScrollListToTop(m_list, top);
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

// The entries of a drop-down combo box: their texts and item data side by side. The
// toolkit's own model keeps an object with a table of values for every entry, which a
// list of thousands of setup names pays for in time to fill it and to free it, and in
// memory.
class CComboModel : public QAbstractListModel {
public:
    explicit CComboModel(QObject* parent) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(m_texts.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(m_texts.size()))
            return QVariant();
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_texts[size_t(index.row())];
        if (role == Qt::UserRole)
            return qlonglong(m_data[size_t(index.row())]);
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    const QString& Text(int row) const { return m_texts[size_t(row)]; }
    LPARAM Data(int row) const { return m_data[size_t(row)]; }
    void SetData(int row, LPARAM data) { m_data[size_t(row)] = data; }
    void Insert(int row, const QList<QString>& texts) {
        if (texts.isEmpty())
            return;
        beginInsertRows(QModelIndex(), row, row + int(texts.size()) - 1);
        m_texts.insert(m_texts.begin() + row, texts.begin(), texts.end());
        m_data.insert(m_data.begin() + row, size_t(texts.size()), LPARAM(0));
        endInsertRows();
    }
    void Remove(int row) {
        beginRemoveRows(QModelIndex(), row, row);
        m_texts.erase(m_texts.begin() + row);
        m_data.erase(m_data.begin() + row);
        endRemoveRows();
    }
    void Clear() {
        beginResetModel();
        // Swapped out so that the memory goes too.
        std::vector<QString>().swap(m_texts);
        std::vector<LPARAM>().swap(m_data);
        endResetModel();
    }

private:
    std::vector<QString> m_texts;
    std::vector<LPARAM> m_data;
};

class CComboOps : public CStringListOps {
public:
    explicit CComboOps(QComboBox* combo) : m_combo(combo), m_model(new CComboModel(combo)) {
        combo->setModel(m_model);
    }
    int Count() const override { return m_model->rowCount(); }
    QString Text(int index) const override { return m_model->Text(index); }
    void Insert(int index, const QString& text) override { InsertMany(index, {text}); }
    void InsertMany(int index, const QList<QString>& texts) override {
        int before = m_combo->currentIndex();
        QString edit = EditText();
        m_model->Insert(index, texts);
        // The toolkit selects the first item put into an empty combo box; the platform
        // selects nothing until told to.
        if (before < 0)
            Unselect(edit);
    }
    void Remove(int index) override {
        bool selected = m_combo->currentIndex() == index;
        QString edit = EditText();
        m_model->Remove(index);
        if (selected)
            Unselect(edit);
    }
    void Clear() override { m_model->Clear(); }
    LPARAM Data(int index) const override { return m_model->Data(index); }
    void SetData(int index, LPARAM data) override { m_model->SetData(index, data); }
    int Selection() const override { return m_combo->currentIndex(); }
    void Select(int index) override {
        m_combo->setCurrentIndex(index);
        if (index < 0 && m_combo->lineEdit())
            m_combo->lineEdit()->clear();
    }

private:
    QString EditText() const {
        return m_combo->lineEdit() ? m_combo->lineEdit()->text() : QString();
    }
    void Unselect(const QString& edit) {
        m_combo->setCurrentIndex(-1);
        if (m_combo->lineEdit())
            m_combo->lineEdit()->setText(edit);
    }
    QComboBox* m_combo;
    CComboModel* m_model; // owned by the combo box
};

// Changes made through messages send no selection notifications.
class CSilent {
public:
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

// The list messages of list boxes and combo boxes, side by side: one operation each.
struct CListMessage {
    UINT listBox;
    UINT comboBox;
    CListOp op;
};
constexpr CListMessage kListMessages[] = {
    {LB_ADDSTRING, CB_ADDSTRING, CListOp::Add},
    {LB_INSERTSTRING, CB_INSERTSTRING, CListOp::Insert},
    {LB_DELETESTRING, CB_DELETESTRING, CListOp::Delete},
    {LB_RESETCONTENT, CB_RESETCONTENT, CListOp::Reset},
    {LB_GETCOUNT, CB_GETCOUNT, CListOp::Count},
    {LB_GETCURSEL, CB_GETCURSEL, CListOp::GetSelection},
    {LB_SETCURSEL, CB_SETCURSEL, CListOp::SetSelection},
    {LB_GETTEXT, CB_GETLBTEXT, CListOp::GetText},
    {LB_GETTEXTLEN, CB_GETLBTEXTLEN, CListOp::GetTextLength},
    {LB_GETITEMDATA, CB_GETITEMDATA, CListOp::GetData},
    {LB_SETITEMDATA, CB_SETITEMDATA, CListOp::SetData},
    {LB_FINDSTRING, CB_FINDSTRING, CListOp::Find},
    {LB_FINDSTRINGEXACT, CB_FINDSTRINGEXACT, CListOp::FindExact},
    {LB_SELECTSTRING, CB_SELECTSTRING, CListOp::SelectString},
};

enum class CListClass { ListBox, ComboBox };

CListOp ListOpOf(CListClass kind, UINT message) {
    for (const CListMessage& entry : kListMessages)
        if ((kind == CListClass::ListBox ? entry.listBox : entry.comboBox) == message)
            return entry.op;
    return CListOp::None;
}

// An index in wParam; -1 may come as a 16-bit 0xFFFF.
int IndexArg(WPARAM wParam) {
    auto value = intptr_t(wParam);
    if (value == 0xFFFF)
        return -1;
    if (value < INT32_MIN || value > INT32_MAX)
        return -1;
    return int(value);
}

QString TextArg(LPARAM lParam) {
    return FromUtf8(reinterpret_cast<const char*>(lParam));
}

// The first entry after start (wrapping round; start -1: from the top) that begins with
// text, or equals it when exact; letter case ignored. -1 when none does.
int FindEntry(const CStringListOps& list, int start, const QString& text, bool exact) {
    int count = list.Count();
    if (count == 0)
        return -1;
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

// A sorted list's order: letter case ignored, character by character, the order of the
// toolkit's case-insensitive comparison. Each UTF-16 unit is folded to one value: a
// unit of the basic plane as its character, the second half of a surrogate pair as the
// whole character, so that keys compare as plain arrays of numbers. Working the key out
// once per text is what lets thousands of entries sort in a moment. Writes text.size()
// values at key.
void WriteSortKey(const QString& text, char32_t* key) {
    const qsizetype count = text.size();
    const QChar* units = text.constData();
    for (qsizetype i = 0; i < count; ++i) {
        char32_t c = units[i].unicode();
        if (c < 0x80) { // ASCII folds to its small letters
            key[i] = c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
            continue;
        }
        if (QChar::isLowSurrogate(c) && i > 0 && units[i - 1].isHighSurrogate())
            c = QChar::surrogateToUcs4(units[i - 1], units[i]);
        key[i] = QChar::toCaseFolded(c);
    }
}

std::u32string SortKey(const QString& text) {
    std::u32string key(size_t(text.size()), U'\0');
    WriteSortKey(text, key.data());
    return key;
}

// Where a sorted list takes text: after every entry that does not sort after it. Found by
// halving, so that filling a sorted list of thousands of names is not quadratic.
int SortedIndex(const CStringListOps& list, const QString& text) {
    const std::u32string key = SortKey(text);
    int low = 0;
    int high = list.Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (SortKey(list.Text(middle)) > key)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// The texts in a sorted list's order, equal ones in the order given: where adding them
// one by one to an empty list would put them.
QList<QString> SortedTexts(const QList<QString>& texts) {
    // Every key in one array; text i's key starts at starts[i] and ends at starts[i + 1].
    std::vector<size_t> starts(size_t(texts.size()) + 1, 0);
    for (size_t i = 0; i < size_t(texts.size()); ++i)
        starts[i + 1] = starts[i] + size_t(texts[qsizetype(i)].size());
    std::vector<char32_t> keys(starts.back());
    for (size_t i = 0; i < size_t(texts.size()); ++i)
        WriteSortKey(texts[qsizetype(i)], keys.data() + starts[i]);
    auto before = [&](uint32_t a, uint32_t b) {
        return std::lexicographical_compare(
            keys.begin() + std::ptrdiff_t(starts[a]), keys.begin() + std::ptrdiff_t(starts[a + 1]),
            keys.begin() + std::ptrdiff_t(starts[b]), keys.begin() + std::ptrdiff_t(starts[b + 1]));
    };
    std::vector<uint32_t> order(size_t(texts.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = uint32_t(i);
    // Names are often stored in their order already, which is cheaper to see than to sort.
    if (std::is_sorted(order.begin(), order.end(), before))
        return texts;
    std::stable_sort(order.begin(), order.end(), before);
    QList<QString> sorted;
    sorted.reserve(texts.size());
    for (uint32_t i : order)
        sorted.append(texts[qsizetype(i)]);
    return sorted;
}

LRESULT ListMessage(HWND window, CListOp op, bool sorted, WPARAM wParam, LPARAM lParam) {
    CStringListOps& list = *window->m_list;
    CSilent silent(window);
    int index = IndexArg(wParam);
    int count = list.Count();
    bool inRange = index >= 0 && index < count;
    switch (op) {
    case CListOp::Add: {
        QString text = TextArg(lParam);
        int at = sorted ? SortedIndex(list, text) : count;
        list.Insert(at, text);
        return at;
    }
    case CListOp::Insert: {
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
        return list.Count();
    case CListOp::Reset:
        list.Clear();
        return LB_OKAY;
    case CListOp::Count:
        return count;
    case CListOp::GetSelection:
        return list.Selection();
    case CListOp::SetSelection:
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
        std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
        return LRESULT(text.size());
    }
    case CListOp::GetTextLength:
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
        return FindEntry(list, index, TextArg(lParam), op == CListOp::FindExact);
    case CListOp::SelectString: {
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

} // namespace

LRESULT AddListEntries(HWND window, const QList<QString>& texts) {
    const bool listBox = window->m_kind == CWindowKind::ListBox;
    if (!window->m_list || (!listBox && window->m_kind != CWindowKind::ComboBox))
        return LB_ERR;
    CStringListOps& list = *window->m_list;
    CSilent silent(window);
    const bool sorted = window->m_style & (listBox ? DWORD(LBS_SORT) : DWORD(CBS_SORT));
    if (!sorted) {
        list.InsertMany(list.Count(), texts);
    } else if (list.Count() == 0) {
        list.InsertMany(0, SortedTexts(texts));
    } else {
        // Among entries already there, each goes where adding it alone would put it.
        for (const QString& text : texts)
            list.Insert(SortedIndex(list, text), text);
    }
    return list.Count();
}

void SelectListRow(QListWidget* list, int index) {
    if (index < 0) {
        list->clearSelection();
        list->setCurrentItem(nullptr);
        return;
    }
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    list->scrollToItem(list->item(index));
}

int SelectedListRow(const QListWidget* list) {
    QModelIndexList rows = list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

std::unique_ptr<CStringListOps> MakeListOps(QListWidget* list) {
    return std::make_unique<CListWidgetOps>(list);
}

std::unique_ptr<CStringListOps> MakeListOps(CSimpleCombo* combo) {
    return std::make_unique<CSimpleComboOps>(combo);
}

std::unique_ptr<CStringListOps> MakeListOps(QComboBox* combo) {
    return std::make_unique<CComboOps>(combo);
}

LRESULT ListBoxMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    QListWidget* list = ListWidgetOf(window);
    switch (message) {
    case LB_SETTOPINDEX: {
        int index = IndexArg(wParam);
        if (index < 0 || index >= list->count())
            return LB_ERR;
        ScrollListToTop(list, index);
        return LB_OKAY;
    }
    case LB_GETTOPINDEX:
        return std::max(TopListRow(list), 0);
    case LB_SETTABSTOPS: {
        if (!(window->m_style & LBS_USETABSTOPS))
            return FALSE;
        HWND dialog = DialogOf(window);
        if (!dialog)
            return FALSE;
        const CDialogState& state = *dialog->m_dialog;
        auto* delegate = dynamic_cast<CTabStopDelegate*>(list->itemDelegate());
        if (!delegate)
            return FALSE;
        auto count = int(wParam);
        const int* stops = reinterpret_cast<const int*>(lParam);
        if (count <= 0 || !stops) {
            delegate->SetStops({}, MapDialogX(state, 32));
        } else if (count == 1) {
            delegate->SetStops({}, MapDialogX(state, stops[0]));
        } else {
            std::vector<double> pixels;
            for (int i = 0; i < count; ++i)
                pixels.push_back(MapDialogX(state, stops[i]));
            delegate->SetStops(std::move(pixels), 0);
        }
        list->viewport()->update();
        return TRUE;
    }
    default:
        break;
    }
    CListOp op = ListOpOf(CListClass::ListBox, message);
    if (op != CListOp::None)
        return ListMessage(window, op, window->m_style & LBS_SORT, wParam, lParam);
    return CommonProc(window, message, wParam, lParam);
}

LRESULT ComboBoxMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    QLineEdit* edit = LineEditOf(window);
    auto* combo = qobject_cast<QComboBox*>(window->m_widget.data());
    switch (message) {
    case CB_RESETCONTENT: {
        CSilent silent(window);
        window->m_list->Clear();
        if (edit)
            edit->clear();
        return CB_OKAY;
    }
    case CB_LIMITTEXT:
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
        return combo && combo->view() && combo->view()->isVisible() ? TRUE : FALSE;
    default:
        break;
    }
    CListOp op = ListOpOf(CListClass::ComboBox, message);
    if (op != CListOp::None)
        return ListMessage(window, op, window->m_style & CBS_SORT, wParam, lParam);
    return CommonProc(window, message, wParam, lParam);
}
