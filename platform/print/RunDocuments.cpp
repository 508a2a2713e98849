#include "platform/print/RunDocuments.h"

#include "platform/print/PrinterDriver.h"
#include "platform/print/drivers/FileDriver.h"
#include "platform/print/internal/FileSink.h"
#include "platform/print/internal/PrinterContext.h"
#include "platform/print/internal/PrinterDevice.h"
#include "platform/print/internal/RunDocument.h"

#include <map>

#include <strings.h>

namespace {

struct CRunDocument {
    std::string path;
    std::unique_ptr<CPrinterDevice> device;
    bool started = false;
    bool paged = false; // a job has begun a page in it
    bool failed = false;
};

std::map<std::string, std::shared_ptr<CRunDocument>>& Documents() {
    static std::map<std::string, std::shared_ptr<CRunDocument>> documents;
    return documents;
}

// One job's view of the run's document: its documents and pages go into the run's one,
// on the job's own sheet (its paper and orientation), and everything else is passed
// through with the job's selections.
class CRunDocumentContext : public CDeviceContext {
public:
    CRunDocumentContext(std::shared_ptr<CRunDocument> document, const CPageGeometry& page)
        : m_document(std::move(document)), m_page(page) {}

    int16_t GetDeviceCaps(int16_t index) const override { return PrinterDeviceCaps(m_page, index); }
    int16_t StartDoc(const DOCINFO& info) override {
        CRunDocument& document = *m_document;
        if (document.failed)
            return SP_ERROR;
        if (document.started)
            return 1;
        int16_t started = Inner().StartDoc(info);
        document.started = started > 0;
        document.failed = !document.started;
        return started;
    }
    int16_t StartPage() override {
        const int16_t started = Checked(Inner().StartPage());
        m_document->paged = m_document->paged || started > 0;
        return started;
    }
    int16_t EndPage() override { return Checked(Inner().EndPage()); }
    // The document goes on with the next job's sheets; it ends with the run.
    int16_t EndDoc() override { return m_document->failed ? SP_ERROR : 1; }
    int16_t AbortDoc() override {
        // Part of a job is in it: the whole document is dropped.
        if (m_document->started && !m_document->failed)
            m_document->device->AbortDoc();
        m_document->failed = true;
        return 1;
    }
    // No file is made until a job gets as far as its first page: a run of empty files
    // (or of pages none of which was chosen) names none.
    std::string DocumentFile() const override {
        return m_document->paged ? m_document->path : std::string();
    }
    bool IsBusy() override { return Inner().IsBusy(); }

    int16_t DrawText(const char* text, size_t length, const RECT& rect, UINT format) override {
        return Inner().DrawText(text, length, rect, format);
    }
    POINT TextExtent(const char* text, size_t length) override {
        return Inner().TextExtent(text, length);
    }
    int16_t DrawTextW(const wchar_t* text, size_t length, const RECT& rect, UINT format) override {
        return Inner().DrawTextW(text, length, rect, format);
    }
    POINT TextExtentW(const wchar_t* text, size_t length) override {
        return Inner().TextExtentW(text, length);
    }
    std::string TextFace() override { return Inner().TextFace(); }
    void FillRect(const RECT& rect, COLORREF colour) override { Inner().FillRect(rect, colour); }
    void IntersectClipRect(const RECT& rect) override { Inner().IntersectClipRect(rect); }
    void PushState() override { Inner().PushState(); }
    void PopState() override { Inner().PopState(); }

private:
    // The run's context, carrying this job's sheet, font, background mode and text colour.
    CPrinterDevice& Inner() {
        CPrinterDevice& inner = *m_document->device;
        inner.SetPage(m_page);
        inner.m_font = m_font;
        inner.m_bkMode = m_bkMode;
        inner.m_textColour = m_textColour;
        return inner;
    }
    int16_t Checked(int16_t result) {
        if (result < 0)
            m_document->failed = true;
        return result;
    }

    std::shared_ptr<CRunDocument> m_document;
    CPageGeometry m_page;
};

bool EndsWith(const std::string& text, const char* suffix) {
    const size_t length = std::char_traits<char>::length(suffix);
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

} // namespace

const char* RunDocumentDriver(const std::string& path) {
    return EndsWith(path, ".ps") ? "PSCRIPT" : "PDF";
}

std::unique_ptr<CDeviceContext>
CreateRunDocumentContext(const char* device, const std::string& path, const DEVMODE* init) {
    auto* driver = dynamic_cast<CFileDriver*>(FindPrinterDriver(RunDocumentDriver(path)));
    if (!driver)
        return nullptr;
    std::shared_ptr<CRunDocument>& document = Documents()[path];
    if (!document) {
        auto made = std::make_shared<CRunDocument>();
        made->path = path;
        made->device = driver->CreateContextOn(device, init, std::make_unique<CFileSink>(path));
        if (!made->device) {
            Documents().erase(path);
            return nullptr;
        }
        document = made;
    }
    return std::make_unique<CRunDocumentContext>(document, driver->PageOf(device, init));
}

std::vector<std::string> FinishRunDocuments() {
    std::vector<std::string> failures;
    for (auto& [path, document] : Documents()) {
        if (!document->started)
            continue; // no job got as far as its first page: no file is made
        if (document->failed) {
            failures.push_back(path + ": not written: a file that went into it failed");
            continue;
        }
        if (document->device->EndDoc() < 0)
            failures.push_back(path + ": not written: the document could not be stored");
    }
    Documents().clear();
    return failures;
}
