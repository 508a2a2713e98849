// ChooseFont: the font dialog, on the program's template or a built-in one. The face list
// holds the families fontconfig offers the printer, each drawn in its own face.
#include "platform/ui/CommonDialogs.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/internal/CommonDialogError.h"
#include "platform/ui/internal/ControlWidgets.h"
#include "platform/ui/internal/TextConversion.h"

#include <QFont>
#include <QListWidget>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The built-in layout, for callers without a template of their own.
constexpr UINT kBuiltInFontTemplate = 1543;

// CBS_SORT lets the combo order the names itself, so a position in the list need not be the
// position of the same name in m_faces. Code that has an index from the combo must ask the combo
// for its text.
const CDialogItem kBuiltInFontItems[] = {
    dlg::LText("&Font:", 1088, 6, 3, 40, 9),
    dlg::ComboBox(FONT_FACE_LIST, 3, 13, 193, 82,
                  CBS_SIMPLE | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | CBS_SORT | CBS_AUTOHSCROLL |
                      CBS_DISABLENOSCROLL | WS_VSCROLL | WS_TABSTOP),
    dlg::DefPushButton("OK", IDOK, 50, 97, 40, 14, WS_GROUP),
    dlg::PushButton("Cancel", IDCANCEL, 101, 97, 40, 14, WS_GROUP),
};

const CDialogTemplate kBuiltInFontTemplate_ = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                               64,
                                               44,
                                               203,
                                               118,
                                               "Font",
                                               8,
                                               "Helv",
                                               kBuiltInFontItems};

const CDialogResource kBuiltInFontResource[] = {{kBuiltInFontTemplate, &kBuiltInFontTemplate_}};

// Runs while the CDialog base is being constructed. A caller's template ID is returned unchecked,
// because ChooseFont has already looked it up. The built-in template is registered at the first
// call that needs it and found at later ones.
UINT TemplateFor(const CHOOSEFONT& choose) {
    if (choose.Flags & CF_ENABLETEMPLATE)
        return choose.nTemplateId;
    if (!FindDialogTemplate(kBuiltInFontTemplate))
        RegisterDialogTemplates(kBuiltInFontResource);
    return kBuiltInFontTemplate;
}

// OnInitDialog fills and styles the list, OnCommand keeps the list in step with typing, and OnOK
// turns the text into a listed face and writes it to the caller's LOGFONT. Cancelling writes
// nothing there.
class CFontDialog : public CDialog {
public:
    CFontDialog(CHOOSEFONT* choose, std::vector<std::string> faces)
        : CDialog(TemplateFor(*choose), CWnd::FromHandle(choose->hwndOwner)), m_choose(choose),
          m_faces(std::move(faces)) {}

protected:
    BOOL OnInitDialog() override {
        HWND list = GetDlgItem(FONT_FACE_LIST);
        for (const std::string& face : m_faces)
            ::SendMessage(list, CB_ADDSTRING, 0, LPARAM(face.c_str()));
        // Needs the list filled first, since it sets the font item by item, and an item added
        // later would keep the list's own font.
        DrawNamesInTheirFaces(list);
        SelectInitialFace(list);
        return TRUE;
    }

    BOOL OnCommand(UINT id, UINT notifyCode) override {
        if (id == UINT(FONT_FACE_LIST) && notifyCode == CBN_EDITCHANGE) {
            FollowTyping();
            return TRUE;
        }
        return CDialog::OnCommand(id, notifyCode);
    }

    void OnOK() override {
        HWND list = GetDlgItem(FONT_FACE_LIST);
        char typed[LF_FACESIZE * 4];
        ::GetWindowText(list, typed, sizeof typed);
        // The text counts, not the highlighted row. FindFaceName gives the listed name for what
        // was typed, or an empty string, which skips the search and goes straight to CB_ERR.
        const std::string named = FindFaceName(m_faces, typed);
        auto index = named.empty() ? WPARAM(CB_ERR)
                                   : WPARAM(::SendMessage(list, CB_FINDSTRINGEXACT, WPARAM(-1),
                                                          LPARAM(named.c_str())));
        // The dialog stays open with the caller's font untouched, and the focus goes back to the
        // combo for another try.
        if (LRESULT(index) == CB_ERR) {
            MessageBox("There is no font with that name.\nChoose a font from the list of fonts.",
                       "Font", MB_OK | MB_ICONEXCLAMATION);
            ::SetFocus(list);
            return;
        }
        // The length excludes the NUL, so one byte is added for the copy and the second resize
        // drops it again: "Courier" has length 7, is read into 8 bytes and ends as 7.
        std::string face(size_t(::SendMessage(list, CB_GETLBTEXTLEN, index)) + 1, '\0');
        face.resize(size_t(::SendMessage(list, CB_GETLBTEXT, index, LPARAM(face.data()))));
        LOGFONT& font = *m_choose->lpLogFont;
        CopyText(face, font.lfFaceName, LF_FACESIZE);
        // Only the face and this byte are written; height, weight and the other fields keep the
        // caller's values. With CF_FIXEDPITCHONLY the whole byte is replaced, family bits
        // included.
        font.lfPitchAndFamily =
            (m_choose->Flags & CF_FIXEDPITCHONLY) ? FIXED_PITCH : font.lfPitchAndFamily;
        EndDialog(IDOK);
    }

private:
    // Null when the control is missing or is not a CSimpleCombo, as can happen with a caller's own
    // template. The callers then leave out the styling or the following, and the rest of the
    // dialog works through messages.
    static QListWidget* ListOf(HWND combo) {
        auto* simple = combo ? dynamic_cast<CSimpleCombo*>(combo->m_widget.data()) : nullptr;
        return simple ? simple->m_list : nullptr;
    }

    // Each name in the face it names, at the dialog's size, so the list shows what it picks.
    static void DrawNamesInTheirFaces(HWND combo) {
        QListWidget* list = ListOf(combo);
        if (!list)
            return;
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            QFont font = list->font();
            font.setFamilies({item->text()});
            item->setFont(font);
        }
    }

    // The face asked for, else the face the printer matches that name to.
    void SelectInitialFace(HWND list) {
        // Without CF_INITTOLOGFONTSTRUCT the face name in the record is not read, and the dialog
        // opens with nothing selected here.
        if (!(m_choose->Flags & CF_INITTOLOGFONTSTRUCT) || !m_choose->lpLogFont)
            return;
        const char* asked = m_choose->lpLogFont->lfFaceName;
        LRESULT index = ::SendMessage(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(asked));
        if (index == CB_ERR && m_choose->hDC) {
            HFONT font = CreateFontIndirect(m_choose->lpLogFont);
            // The font is selected only to learn which face the context really uses for it. The
            // old font must go back before DeleteObject, since a font still selected in a context
            // must not be deleted.
            HFONT old = SelectObject(m_choose->hDC, font);
            char matched[LF_FACESIZE * 4];
            if (GetTextFace(m_choose->hDC, sizeof matched, matched) > 0)
                index = ::SendMessage(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(matched));
            SelectObject(m_choose->hDC, old);
            DeleteObject(font);
        }
        // A name found neither way is still put in the edit field, so the user sees what was asked
        // for; OnOK then checks it like typed text.
        if (index != CB_ERR)
            ::SendMessage(list, CB_SETCURSEL, WPARAM(index));
        else
            ::SetWindowText(list, asked);
    }

    // Typing a name moves the list to the first face that begins with it.
    void FollowTyping() {
        HWND combo = GetDlgItem(FONT_FACE_LIST);
        QListWidget* list = ListOf(combo);
        if (!list)
            return;
        char typed[LF_FACESIZE * 4];
        ::GetWindowText(combo, typed, sizeof typed);
        // Empty text is treated as no match, because every name begins with it and the search
        // would pick the first row. With "Arial" and "Courier" listed, "Cou" gives index 1.
        LRESULT index =
            typed[0] ? ::SendMessage(combo, CB_FINDSTRING, WPARAM(-1), LPARAM(typed)) : CB_ERR;
        // The list's signals stay blocked until the function returns, so moving the row is not
        // reported as a pick by the user while the text is still being typed.
        QSignalBlocker quiet(list);
        if (index == CB_ERR) {
            list->clearSelection();
            return;
        }
        list->setCurrentRow(int(index), QItemSelectionModel::ClearAndSelect);
        list->scrollToItem(list->item(int(index)));
    }

    // The caller's record, not a copy: OnOK writes the result through it, so it must outlive the
    // dialog.
    CHOOSEFONT* m_choose;
    std::vector<std::string> m_faces;
};

} // namespace

// The error is cleared first, so FALSE with error 0 means the user cancelled, and FALSE with
// another code means a check failed or the dialog could not run. A null record or null lpLogFont
// is reported as CDERR_STRUCTSIZE too.
BOOL ChooseFont(CHOOSEFONT* choose) {
    SetCommDlgError(0);
    if (!choose || choose->lStructSize != sizeof(CHOOSEFONT) || !choose->lpLogFont) {
        SetCommDlgError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    // Must come before the dialog is constructed, as TemplateFor passes the caller's ID on without
    // a check.
    if ((choose->Flags & CF_ENABLETEMPLATE) && !FindDialogTemplate(choose->nTemplateId)) {
        SetCommDlgError(CDERR_NOTEMPLATE);
        return FALSE;
    }
    // The printer's fonts are fontconfig's, as the screen's are: a printer whose context
    // could not be opened still offers what it would draw with.
    std::vector<std::string> faces = ChoosableFaceNames(
        choose->hDC, (choose->Flags & CF_FIXEDPITCHONLY) != 0, (choose->Flags & CF_ANSIONLY) != 0);
    // Happens when the flags leave no face over, for example CF_FIXEDPITCHONLY where no
    // fixed-pitch font is installed.
    if (faces.empty()) {
        SetCommDlgError(CFERR_NOFONTS);
        return FALSE;
    }
    CFontDialog dialog(choose, std::move(faces));
    int result = dialog.DoModal();
    if (result == -1)
        SetCommDlgError(CDERR_NOTEMPLATE);
    return result == IDOK ? TRUE : FALSE;
}
