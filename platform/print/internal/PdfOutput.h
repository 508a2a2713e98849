// The bytes of one PDF document on their way to an output sink: PDF syntax written into a
// buffer that goes to the sink in large pieces, numbered objects with their offsets, and
// the cross-reference table and trailer that end the file.
#pragma once

#include "platform/print/internal/OutputSink.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct libdeflate_compressor;

namespace pdf {

// Numbers as PDF writes them: integers, and reals with at most `decimals` digits after
// the point, without trailing zeros or exponents.
void AppendInt(std::string& out, long long value);
void AppendReal(std::string& out, double value, int decimals);
// What AppendReal appends, written so that it ends at end, with room for 32 bytes before
// it; returns where it starts. For a line made of several numbers, appended at once.
char* PutReal(double value, int decimals, char* end);
// A number of thousandths as AppendReal writes it with three decimals (value / 1000).
char* PutThousandths(long long value, char* end);

// The nearest integer, halves away from zero: std::llround without the call, for the
// positions and sizes of a page.
inline long long RoundToInteger(double value) {
    // Beyond 2^52 every double is whole; llround then says what becomes of it.
    if (!(value < 4.5e15 && value > -4.5e15))
        return std::llround(value);
    long long whole = (long long)value;        // toward zero
    const double rest = value - double(whole); // exact: both lie within one binade
    if (rest >= 0.5)
        ++whole;
    else if (rest <= -0.5)
        --whole;
    return whole;
}
// "W H": a sheet's width and height in points, as both writers give a page's size.
void AppendSheetSize(std::string& out, double width, double height);
// A literal string of bytes, (...), with the characters that would end or change it
// escaped.
void AppendLiteral(std::string& out, const char* bytes, size_t length);
// A text string (of the document information): literal when it is printable ASCII, else
// UTF-16BE with its byte-order mark, from UTF-8.
void AppendTextString(std::string& out, const std::string& utf8);
// A name object, /Name, with the characters a name cannot hold written as #xx.
void AppendName(std::string& out, std::string_view name);

// Deflate (zlib format, for /FlateDecode) in one call per stream.
class CDeflater {
public:
    CDeflater();
    ~CDeflater();
    CDeflater(const CDeflater&) = delete;
    CDeflater& operator=(const CDeflater&) = delete;
    // Replaces out with the compressed data; false when that cannot be made.
    bool Compress(std::string_view data, std::string* out);

private:
    struct CFree {
        void operator()(libdeflate_compressor* compressor) const;
    };
    std::unique_ptr<libdeflate_compressor, CFree> m_compressor;
};

class COutput {
public:
    // Bytes reach the sink once this many are waiting (and at the end).
    static constexpr size_t BUFFER_SIZE = 64 * 1024;
    // Objects that are not streams go into compressed object streams of this many.
    static constexpr size_t OBJECTS_PER_STREAM = 200;

    explicit COutput(COutputSink* sink) : m_sink(sink) {}

    // A new document: nothing written, no objects.
    void Reset();
    void Append(std::string_view bytes);
    // The next object number, for an object written later.
    int Reserve();
    // An object that is not a stream (a dictionary, an array), packed with others into an
    // object stream.
    void WriteObject(int number, std::string_view body);
    // An object that is a stream: dictionary entries (without << >>), then the data.
    void WriteStream(int number, std::string_view entries, std::string_view data);
    // The cross-reference stream, which is also the trailer, then everything to the sink.
    void Finish(int catalog, int info);
    // Passes everything written so far to the sink, and the sink passes it on.
    void Flush();
    // The sink's first failure (a printing error code), 0 while all is well.
    int16_t Error() const { return m_error; }
    CDeflater& Deflater() { return m_deflater; }

private:
    // Where an object is: at an offset of the file, or in an object stream at an index.
    struct CEntry {
        uint64_t offset = 0;
        int stream = 0; // 0: not in an object stream
        int index = 0;
    };

    void Pass();
    void WritePacked();

    COutputSink* m_sink;
    CDeflater m_deflater;
    std::string m_buffer;
    uint64_t m_flushed = 0;        // bytes already given to the sink
    std::vector<CEntry> m_entries; // of objects 1, 2, ...
    std::string m_packed;          // bodies of the objects waiting for their object stream
    std::vector<std::pair<int, size_t>> m_packedIndex; // their numbers and offsets there
    std::string m_scratch;
    int16_t m_error = 0;
};

} // namespace pdf
