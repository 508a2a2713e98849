// Documents as files in a folder: each is written under a hidden temporary name, locked
// while it is written (what a killed run left is removed by the next) and removed should
// the program be stopped by a signal, and takes its final name only when it is complete,
// never replacing an existing file. Writes are gathered into large pieces. A failure
// gives its reason (GetPrintFailureReason).
#pragma once

#include "platform/print/internal/OutputSink.h"

#include <cstdint>
#include <string>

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

private:
    int16_t Publish();
    int16_t PublishOverReservation(const std::string& name);
    int16_t WriteOut(const unsigned char* data, size_t length);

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
};
