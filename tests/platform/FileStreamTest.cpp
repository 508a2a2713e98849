/*
 * Checks the byte stream CFileStream against real files: what text and binary mode deliver, how
 * position and length relate to the bytes on disk, and which paths it refuses to open. Most tests
 * write an input file into the fixture's temporary folder, open it with the fixture's one stream
 * and compare bytes, positions or read counts. That stream is often reopened without a Close, so
 * the tests also rely on Open dropping the previous file's state.
 */
#include "platform/core/FileStream.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Mode = CFileStream::Mode;

// Everything the stream delivers up to its end.
std::string ReadAll(CFileStream& stream) {
    std::string bytes;
    // The byte is held as an int so that 0xFF stays distinct from EndOfFile; the "high bytes" case
    // below depends on it.
    for (int byte = stream.ReadByte(); byte != CFileStream::EndOfFile; byte = stream.ReadByte())
        bytes.push_back(char(byte));
    return bytes;
}

class FileStreamTest : public ::testing::Test {
protected:
    // Every call uses the same file name, so tests that call it more than once count on the new
    // contents replacing the old.
    std::string Write(const std::string& bytes) {
        std::string path = m_dir.File("input.txt");
        testsupport::WriteFile(path, bytes);
        return path;
    }

    // Declared before the stream, so it is destroyed after it: the stream goes first, then the
    // folder its file is in.
    testsupport::TempWindowsDir m_dir;
    CFileStream m_stream;
};

struct ModeCase {
    const char* name;
    // A std::string rather than a char pointer, because contents may include NUL bytes, which need
    // an explicit length.
    std::string file;
    std::string text;   // as read in text mode
    std::string binary; // as read in binary mode
};

TEST_F(FileStreamTest, TextModeFoldsCrLfAndStopsAtCtrlZBinaryKeepsEverything) {
    // Only a CR directly before an LF is dropped: "a\r\r\nb" has five bytes and reads as four,
    // keeping the first CR. A CR before Ctrl-Z is delivered, then the text ends. Literals are
    // split after \x1a because a hex escape would otherwise take the following "cd" as further
    // digits.
    const ModeCase cases[] = {
        {"crlf", "a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
        {"lone cr", "a\rb\r", "a\rb\r", "a\rb\r"},
        {"cr cr lf", "a\r\r\nb", "a\r\nb", "a\r\r\nb"},
        {"lf cr", "a\n\rb", "a\n\rb", "a\n\rb"},
        {"ctrl-z",
         std::string("ab\x1a"
                     "cd\r\n"),
         "ab",
         std::string("ab\x1a"
                     "cd\r\n")},
        {"cr before ctrl-z", std::string("a\r\x1a\n"), "a\r", std::string("a\r\x1a\n")},
        {"nul bytes", std::string("a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3)},
        {"high bytes", "\x80\xff", "\x80\xff", "\x80\xff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Write(c.file);
        ASSERT_TRUE(m_stream.Open(path, Mode::Text));
        EXPECT_EQ(ReadAll(m_stream), c.text);
        // Binary mode starts again from the first byte, even where the text pass had ended early
        // at a Ctrl-Z.
        ASSERT_TRUE(m_stream.Open(path, Mode::Binary));
        EXPECT_EQ(ReadAll(m_stream), c.binary);
    }
}

TEST_F(FileStreamTest, CtrlZEndsTheTextForGoodAndThePositionStaysThere) {
    ASSERT_TRUE(m_stream.Open(Write("ab\x1a"
                                    "cd"),
                              Mode::Text));
    EXPECT_EQ(ReadAll(m_stream), "ab");
    EXPECT_EQ(m_stream.ReadByte(), CFileStream::EndOfFile);
    EXPECT_EQ(m_stream.ReadByte(), CFileStream::EndOfFile);
    // The position rests on the Ctrl-Z, after the two bytes delivered, while the length still
    // counts all five bytes of the file.
    EXPECT_EQ(m_stream.Position(), 2);
    EXPECT_EQ(m_stream.Length(), 5);
}

TEST_F(FileStreamTest, CrLfSplitAcrossTwoBuffersReadsAsOneLf) {
    // With BufferSize - 1 filler bytes, the CR is the last byte of the first buffer and the LF the
    // first of the second.
    std::string file(CFileStream::BufferSize - 1, 'x');
    file += "\r\ny\rz";
    ASSERT_TRUE(m_stream.Open(Write(file), Mode::Text));
    std::string expected(CFileStream::BufferSize - 1, 'x');
    expected += "\ny\rz";
    for (size_t i = 0; i < CFileStream::BufferSize - 1; ++i)
        ASSERT_EQ(m_stream.ReadByte(), 'x');
    EXPECT_EQ(m_stream.ReadByte(), '\n');
    // BufferSize - 1 filler bytes plus the two of CR LF.
    EXPECT_EQ(m_stream.Position(), int64_t(CFileStream::BufferSize) + 1);
    EXPECT_EQ(ReadAll(m_stream), "y\rz");
}

TEST_F(FileStreamTest, PushBackGivesOneByteBackAndMovesThePosition) {
    ASSERT_TRUE(m_stream.Open(Write("ab\r\ncd"), Mode::Text));
    EXPECT_EQ(m_stream.ReadByte(), 'a');
    EXPECT_EQ(m_stream.Position(), 1);
    EXPECT_TRUE(m_stream.PushBack('a'));
    EXPECT_EQ(m_stream.Position(), 0);
    // The refused byte must not displace the one already waiting: the next read still gives 'a'.
    EXPECT_FALSE(m_stream.PushBack('z')) << "only one byte of push-back";
    EXPECT_EQ(m_stream.ReadByte(), 'a');
    EXPECT_EQ(m_stream.ReadByte(), 'b');
    EXPECT_EQ(m_stream.ReadByte(), '\n');
    EXPECT_EQ(m_stream.Position(), 4);
    // The LF stood for CR LF: giving it back steps back over both.
    EXPECT_TRUE(m_stream.PushBack('\n'));
    EXPECT_EQ(m_stream.Position(), 2);
    EXPECT_EQ(m_stream.ReadByte(), '\n');
    EXPECT_EQ(m_stream.Position(), 4);
    EXPECT_EQ(ReadAll(m_stream), "cd");
    // The end marker is not a byte, so it cannot be given back.
    EXPECT_FALSE(m_stream.PushBack(CFileStream::EndOfFile));
    // A byte given back at the end is still read before the end.
    EXPECT_TRUE(m_stream.PushBack('q'));
    EXPECT_EQ(m_stream.ReadByte(), 'q');
    EXPECT_EQ(m_stream.ReadByte(), CFileStream::EndOfFile);
}

TEST_F(FileStreamTest, PositionAndLengthCountBytesOfTheFile) {
    std::string file;
    for (int i = 0; i < 100; ++i)
        file += "abcdefgh\r\n"; // 1000 bytes
    ASSERT_TRUE(m_stream.Open(Write(file), Mode::Text));
    EXPECT_EQ(m_stream.Length(), 1000);
    EXPECT_EQ(m_stream.Position(), 0);
    for (int i = 0; i < 50 * 9; ++i) // 50 lines, each read as 9 bytes
        m_stream.ReadByte();
    // 450 bytes were delivered, but each of the 50 lines takes 10 bytes in the file, its CR
    // included.
    EXPECT_EQ(m_stream.Position(), 500);
    ReadAll(m_stream);
    EXPECT_EQ(m_stream.Position(), 1000);

    ASSERT_TRUE(m_stream.Open(Write(file), Mode::Binary));
    for (int i = 0; i < 500; ++i)
        m_stream.ReadByte();
    EXPECT_EQ(m_stream.Position(), 500);
}

TEST_F(FileStreamTest, ReadsTheFileInOnePassOfFullBuffers) {
    const size_t size = 3 * CFileStream::BufferSize + 100;
    std::string file(size, 'x');
    ASSERT_TRUE(m_stream.Open(Write(file), Mode::Binary));
    EXPECT_EQ(ReadAll(m_stream).size(), size);
    // Three full reads, one partial, one that reports the end; reading on adds none.
    EXPECT_EQ(m_stream.ReadCalls(), 5u);
    EXPECT_EQ(m_stream.ReadByte(), CFileStream::EndOfFile);
    EXPECT_EQ(m_stream.ReadCalls(), 5u);

    ASSERT_TRUE(m_stream.Open(Write(std::string(2 * CFileStream::BufferSize, 'y')), Mode::Text));
    ReadAll(m_stream);
    // Two full buffers and the read that reports the end. The count starts afresh with each Open,
    // as it stood at 5 before this one.
    EXPECT_EQ(m_stream.ReadCalls(), 3u);

    ASSERT_TRUE(m_stream.Open(Write(""), Mode::Text));
    EXPECT_EQ(m_stream.ReadByte(), CFileStream::EndOfFile);
    EXPECT_EQ(m_stream.ReadCalls(), 1u);
    EXPECT_EQ(m_stream.Length(), 0);
}

TEST_F(FileStreamTest, RefusesWhatIsNotARegularFileWithoutBlocking) {
    std::string fifo = m_dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string folder = m_dir.File("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // A FIFO without a writer would block a plain open for ever.
    const char* paths[] = {fifo.c_str(), folder.c_str(), "/dev/null", "", "/no/such/file"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(m_stream.Open(path, Mode::Text));
        EXPECT_FALSE(m_stream.IsOpen());
        // After a refused open the stream behaves as an ended one, at position 0.
        EXPECT_EQ(m_stream.ReadByte(), CFileStream::EndOfFile);
        EXPECT_EQ(m_stream.Position(), 0);
    }
}

TEST_F(FileStreamTest, OpenedFileReadsBlockingAndCloseEndsIt) {
    std::string path = Write("abc");
    ASSERT_TRUE(m_stream.Open(path, Mode::Text));
    EXPECT_TRUE(m_stream.IsOpen());
    EXPECT_EQ(m_stream.ReadByte(), 'a');
    m_stream.Close();
    EXPECT_FALSE(m_stream.IsOpen());
    EXPECT_EQ(m_stream.ReadByte(), CFileStream::EndOfFile);
    EXPECT_FALSE(m_stream.PushBack('a'));
    // A failed open leaves the stream closed, even when it was open before.
    ASSERT_TRUE(m_stream.Open(path, Mode::Text));
    // The path is the folder itself, which is refused as not being a regular file.
    EXPECT_FALSE(m_stream.Open(m_dir.Path(), Mode::Text));
    EXPECT_FALSE(m_stream.IsOpen());
}

TEST_F(FileStreamTest, HoldsLengthsAndPositionsBeyondTwoGigabytes) {
    // 3221225472 bytes, past the 2147483647 that a signed 32-bit value holds. The cast comes
    // before the shift, since 3 << 30 would overflow an int.
    const int64_t size = int64_t(3) << 30;
    std::string path = m_dir.File("sparse.bin");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Extending the file leaves a hole that reads as zeros, so the test need not write three
    // gigabytes.
    ASSERT_EQ(ftruncate(fd, off_t(size)), 0);
    ASSERT_EQ(pwrite(fd, "\r\nZ", 3, off_t(size - 3)), 3);
    close(fd);

    ASSERT_TRUE(m_stream.Open(path, Mode::Text));
    EXPECT_EQ(m_stream.Length(), size);
    // Seeking goes straight to the last three bytes, CR LF and 'Z', instead of reading through the
    // hole.
    ASSERT_TRUE(m_stream.Seek(size - 3));
    EXPECT_EQ(m_stream.Position(), size - 3);
    EXPECT_EQ(m_stream.ReadByte(), '\n');
    // The one LF delivered stands for two bytes, so size - 3 becomes size - 1.
    EXPECT_EQ(m_stream.Position(), size - 1);
    EXPECT_EQ(m_stream.ReadByte(), 'Z');
    EXPECT_EQ(m_stream.ReadByte(), CFileStream::EndOfFile);
    EXPECT_EQ(m_stream.Position(), size);
    EXPECT_FALSE(m_stream.Seek(-1));
}

} // namespace
