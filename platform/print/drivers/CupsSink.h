// A document as a job on a CUPS destination: the sink of the CUPS driver's printer
// contexts. The window's thread never waits on the server: a sender thread of the
// document's own connects, makes the job with the document's first bytes, sends what it
// is given through a buffer and reads the server's answer to the document. The document
// counts as printed only when that answer was read and says so; anything else cancels the
// job on the server.
#pragma once

#include "platform/print/internal/OutputSink.h"

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct CCupsDelivery;

class CCupsSink : public COutputSink {
public:
    // destination: a queue, or an instance of one ("office/duplex"), whose options the
    // caller sets; media: the PWG name of the paper the document is laid out on, or empty.
    CCupsSink(std::string destination, std::string media);
    ~CCupsSink() override;
    CCupsSink(const CCupsSink&) = delete;
    CCupsSink& operator=(const CCupsSink&) = delete;

    // Options sent with each job, such as lpoptions' and copies; the media is the sink's.
    void SetJobOptions(std::vector<std::pair<std::string, std::string>> options);

    int16_t OpenDocument(const std::string& name) override;
    // Never waits: the bytes join the buffer. Fails once the delivery has failed.
    int16_t Write(const unsigned char* data, size_t length) override;
    int16_t CloseDocument() override;
    int16_t PollClose() override;
    bool IsBusy() override;
    void DiscardDocument() override;
    // Once the server has taken a document: the queue and the job, "office (job 42)".
    std::string DeliveredFile() const override { return m_delivered; }

    // What the buffer may hold before IsBusy says so.
    static constexpr size_t BUFFER_LIMIT = 1 << 20;

private:
    std::string m_destination;
    std::string m_media;
    std::vector<std::pair<std::string, std::string>> m_jobOptions;
    std::string m_delivered;
    std::shared_ptr<CCupsDelivery> m_delivery; // the open document, shared with its sender
};
