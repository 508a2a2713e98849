// One output line of a logical page, read from the job's file as text or as a
// hexadecimal dump.
#pragma once

#include "engine/OwningList.h"
#include "platform/core/WinTypes.h"

#include <string>

class CFileStream;

class CPrintLine {
public:
    // Results of ReadText and ReadHex.
    static constexpr int16_t EndOfFile = 0; // no byte was left for the line
    static constexpr int16_t LineFull = 1;  // the source line goes on in the next line
    static constexpr int16_t LineEnded = 2; // the source line is complete
    static constexpr int16_t FormFeed = 3;  // a form feed at the start of the line

    // Width of a dump line in characters.
    static constexpr size_t HexLineLength = 75;

    CPrintLine() = default;
    virtual ~CPrintLine() = default;

    // Reads at most charsPerLine characters of text, tabs expanded to tabSize columns.
    int16_t ReadText(CFileStream& file, UINT number, int16_t charsPerLine, int16_t tabSize);
    // Reads up to 16 bytes as one dump line.
    int16_t ReadHex(CFileStream& file, UINT number);

    UINT m_number = 0; // the source line this output line came from
    std::string m_text;
};

class CLineList : public COwningList<CPrintLine> {};
