// Documents as files in a folder: each is written under a hidden temporary name, locked
// while it is written (what a killed run left is removed by the next) and removed should
// the program be stopped by a signal, and takes its final name only when it is complete
// and on the disk, never replacing an existing file. Writes are gathered into large
// pieces. A finished document is synced and named on a thread of the sinks' own, a batch
// of documents at a time, while the next one is written (PollClose). A failure gives its
// reason (GetPrintFailureReason).
#pragma once

#include "platform/print/internal/OutputSink.h"

#include <cstdint>
#include <memory>
#include <string>

struct CFinishedDocument;

// The file name a document is saved under, without the extension: the printed file's
// name from "Quorvel: NAME", or the whole document name, or "document" when that would
// not be a plain file name. Cut so that a numbered name with the extension stays a valid
// name.
std::string DocumentFileName(const std::string& documentName, const std::string& extension);

class CFolderSink : public COutputSink {
public:
    // folder: created when missing; empty means the user's documents folder. extension:
    // ".pdf", ".ps".
    CFolderSink(std::string folder, std::string extension);
    ~CFolderSink() override;
    CFolderSink(const CFolderSink&) = delete;
    CFolderSink& operator=(const CFolderSink&) = delete;

    // Whether documents can be written into the folder: it is a folder, or it can be made.
    bool PrepareFolder() const;

    int16_t OpenDocument(const std::string& name) override;
    int16_t Write(const unsigned char* data, size_t length) override;
    int16_t Flush() override;
    int16_t CloseDocument() override;
    void DiscardDocument() override;
    std::string DeliveredFile() const override { return m_delivered; }
    int16_t PollClose() override;
    bool DeliversAside() const override { return true; }

private:
    int16_t WriteOut(const unsigned char* data, size_t length);
    int16_t TakeResult();

    std::string m_folder;
    std::string m_extension;
    int m_folderFd = -1;
    int m_fd = -1;
    std::string m_tempName;
    int m_watch = -1; // the temporary file's slot for removal on a signal
    std::string m_baseName;
    std::string m_pending; // written, not yet passed to the file
    int16_t m_writeError = 0;
    std::string m_openedFolder; // the folder of the open document, expanded
    std::string m_delivered;
    std::shared_ptr<CFinishedDocument> m_finished; // with the namer, until its result is taken
};
