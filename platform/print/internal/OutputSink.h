// Where a printer context's documents go: one document at a time, written in pieces as
// the output surface produces them, then delivered or discarded. A file in a folder
// (FolderSink.h) is one; a print job on a spooler is another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class COutputSink {
public:
    virtual ~COutputSink() = default;

    // Starts a document of that name. Positive on success, else a printing error code.
    virtual int16_t OpenDocument(const std::string& name) = 0;
    // Appends bytes to the open document. 1 on success, else a printing error code
    // (SP_OUTOFDISK when the disk is full); the document is then unusable.
    virtual int16_t Write(const unsigned char* data, size_t length) = 0;
    // Passes on what the sink holds back of the document, so that a failure to store it
    // shows now. 1 on success, else a printing error code as Write's.
    virtual int16_t Flush() { return 1; }
    // Delivers the document. Positive on success, else a printing error code, and then
    // nothing of the document is left.
    virtual int16_t CloseDocument() = 0;
    // Drops the open document, leaving nothing behind.
    virtual void DiscardDocument() = 0;
    // Where the last delivered document went when that is a file (its full path); empty
    // otherwise, and once a later document has been opened.
    virtual std::string DeliveredFile() const { return {}; }

    // For a sink that delivers in the background (a print server). IsBusy: whether it
    // holds as much as it takes for now. PollClose: CloseDocument without waiting, 0
    // while the delivery is under way; called again, it gives the result once known.
    virtual bool IsBusy() { return false; }
    virtual int16_t PollClose() { return CloseDocument(); }
    // Whether a document PollClose is still delivering may be left to it while the next
    // document is made on another context: its delivery needs nothing more of the caller.
    virtual bool DeliversAside() const { return false; }
};
