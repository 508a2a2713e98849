// What turns a printer context's recorded sheets into one document format (PDF,
// PostScript), writing into the context's output sink as it goes. The context owns the
// sink and opens, delivers or discards the document in it; a writer only writes.
#pragma once

#include <cstdint>
#include <string>

class CSheet;
struct CPageGeometry;

enum class CDocumentFormat { Pdf, PostScript };

class CDocumentWriter {
public:
    virtual ~CDocumentWriter() = default;

    // A new document of that title in the sink, which is open for it; anything held of an
    // earlier document is dropped.
    virtual void Begin(const std::string& title) = 0;
    // The sheets written from now on are of that size: the jobs that share one document
    // (-o) each bring their own paper and orientation. A writer starts with the page it
    // was made for.
    virtual void SetPage(const CPageGeometry& page) = 0;
    // Writes one sheet. 1 on success, else a printing error code; the document is then
    // unusable.
    virtual int16_t WriteSheet(const CSheet& sheet) = 0;
    // Writes what ends the document after its last sheet and passes everything to the
    // sink. 1 on success, else a printing error code.
    virtual int16_t Finish() = 0;
    // Drops whatever is held of the open document.
    virtual void Drop() = 0;
};
