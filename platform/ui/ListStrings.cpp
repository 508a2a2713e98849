// Many entries put into a list box or a combo box at once.
#include "platform/ui/ListStrings.h"
#include "platform/ui/internal/ListControls.h"
#include "platform/ui/internal/TextConversion.h"

LRESULT AddListStrings(HWND list, const std::vector<std::string>& texts) {
    if (!IsWindow(list))
        return LB_ERR;
    QList<QString> entries;
    entries.reserve(qsizetype(texts.size()));
    for (const std::string& text : texts)
        entries.append(FromUtf8(text.c_str()));
    return AddListEntries(list, entries);
}
