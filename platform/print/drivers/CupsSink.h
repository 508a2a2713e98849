// A document as a job on a CUPS destination: the sink of the CUPS driver's printer
// contexts. The job is made with the document's first bytes and takes them as they come;
// closing the document hands the job to the printer.
#pragma once

#include "platform/print/drivers/CupsConnection.h"
#include "platform/print/internal/OutputSink.h"

#include <string>

class CCupsSink : public COutputSink {
public:
    // media: the PWG name of the paper the document is laid out on, or empty.
    CCupsSink(std::string destination, std::string media);
    ~CCupsSink() override;
    CCupsSink(const CCupsSink&) = delete;
    CCupsSink& operator=(const CCupsSink&) = delete;

    int16_t OpenDocument(const std::string& name) override;
    int16_t Write(const unsigned char* data, size_t length) override;
    int16_t CloseDocument() override;
    void DiscardDocument() override;

private:
    int16_t StartJob();

    std::string m_destination;
    std::string m_media;
    std::string m_title;
    bool m_open = false;
    CHttp m_http;
    int m_jobId = 0;
    int16_t m_failure = 0; // the first failed write's code; the document is then lost
};
