// One document written to a file the user named (-o FILE): under a hidden temporary name
// in the file's folder, renamed over the file only when complete, so that a failure leaves
// the file as it was and nothing beside it. "-" writes to standard output as the document
// is made, never seeking, so that it can go into a pipe; so is a FILE that is a device or
// a named pipe. A FILE that is a link gets the document where the link points. The
// temporary file goes should a signal end the program; a failure gives its reason
// (GetPrintFailureReason).
#pragma once

#include "platform/print/internal/OutputSink.h"

#include <string>

class CFileSink : public COutputSink {
public:
    explicit CFileSink(std::string path);
    ~CFileSink() override;
    CFileSink(const CFileSink&) = delete;
    CFileSink& operator=(const CFileSink&) = delete;

    int16_t OpenDocument(const std::string& name) override;
    int16_t Write(const unsigned char* data, size_t length) override;
    int16_t Flush() override;
    int16_t CloseDocument() override;
    void DiscardDocument() override;
    std::string DeliveredFile() const override { return m_delivered; }

private:
    bool ToStandardOutput() const { return m_path == "-"; }
    int16_t WriteOut(const char* data, size_t length);

    std::string m_path;
    std::string m_target; // the file renamed over: m_path, its link followed
    std::string m_tempPath;
    int m_watch = -1;       // the temporary file's slot for removal on a signal
    bool m_inPlace = false; // written straight into m_path (a device, a pipe)
    int m_fd = -1;
    std::string m_pending;
    int16_t m_writeError = 0;
    std::string m_delivered;
};
