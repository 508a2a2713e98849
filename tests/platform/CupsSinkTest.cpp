// The CUPS driver's document sink against a server that misbehaves on purpose: how much of
// a document it holds while the server takes nothing, and what a server's refusal of the
// document is reported as.
#include "platform/print/drivers/CupsSink.h"
#include "platform/print/Gdi.h"
#include "tests/platform/CupsTestServer.h"
#include "tests/platform/MisbehavingIppServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <string>
#include <vector>

using ipptest::CMisbehavingServer;
using ipptest::CMisbehaviour;
using ipptest::CStage;

namespace {

// A server that never answers the job's creation takes nothing of the document: all of it
// stays in the sink, which says it is busy once it holds more than a megabyte, so that the
// job stops making pages until the server catches up.
TEST(CupsSink, HoldsAtMostAMegabyteBehindAServerThatTakesNothing) {
    testsupport::TempWindowsDir home;
    CMisbehavingServer server(CMisbehaviour::Stall, CStage::JobCreation);
    ASSERT_TRUE(server.IsRunning());
    cupstest::CCupsClient client(server.Address());

    constexpr size_t MEGABYTE = 1 << 20;
    constexpr size_t PIECE = 64 * 1024;
    const std::vector<unsigned char> piece(PIECE, 'x');
    CCupsSink sink(ipptest::MISFIT, "iso_a4_210x297mm");
    ASSERT_EQ(sink.OpenDocument("Quorvel: big.txt"), 1);
    size_t given = 0;
    while (given + PIECE <= MEGABYTE) {
        ASSERT_EQ(sink.Write(piece.data(), piece.size()), 1);
        given += PIECE;
        EXPECT_FALSE(sink.IsBusy()) << given;
    }
    // The sender may have taken the first bytes for the job it is making: two pieces more
    // are past the megabyte whatever it took.
    for (int more = 0; more < 2; ++more) {
        ASSERT_EQ(sink.Write(piece.data(), piece.size()), 1);
        given += PIECE;
    }
    EXPECT_TRUE(sink.IsBusy()) << given;
    // Busy it stays while the server takes nothing.
    EXPECT_TRUE(sink.IsBusy());
    sink.DiscardDocument();
    EXPECT_FALSE(sink.IsBusy());
}

// The answers a server gives when it has no room for the document: the IPP status for a
// request too large, or an internal error whose message says the disk is full. Any other
// refusal is a general error.
TEST(CupsSink, AServerWithoutRoomSaysOutOfDiskSpaceInIppToo) {
    struct {
        ipp_status_t status;
        const char* message;
        int16_t expected;
    } cases[] = {
        {IPP_STATUS_ERROR_REQUEST_ENTITY, nullptr, SP_OUTOFDISK},
        {IPP_STATUS_ERROR_REQUEST_ENTITY, "Request too large", SP_OUTOFDISK},
        {IPP_STATUS_ERROR_INTERNAL, "No space left on device", SP_OUTOFDISK},
        {IPP_STATUS_ERROR_INTERNAL, "Disk full", SP_OUTOFDISK},
        {IPP_STATUS_ERROR_DEVICE, "Not enough SPACE on the spool", SP_OUTOFDISK},
        {IPP_STATUS_ERROR_INTERNAL, "Printer on fire", SP_ERROR},
        {IPP_STATUS_ERROR_INTERNAL, nullptr, SP_ERROR},
        {IPP_STATUS_ERROR_NOT_POSSIBLE, nullptr, SP_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(ippErrorString(c.status)) + " \"" + (c.message ? c.message : "") +
                     "\"");
        testsupport::TempWindowsDir home;
        CMisbehavingServer server(CMisbehaviour::IppError, CStage::Document,
                                  ipptest::CIppError{c.status, c.message ? c.message : ""});
        ASSERT_TRUE(server.IsRunning());
        cupstest::CCupsClient client(server.Address());

        CCupsSink sink(ipptest::MISFIT, "iso_a4_210x297mm");
        ASSERT_EQ(sink.OpenDocument("Quorvel: full.txt"), 1);
        const std::string page = "%PDF-1.4 a document the server will not keep\n";
        ASSERT_EQ(sink.Write(reinterpret_cast<const unsigned char*>(page.data()), page.size()), 1);
        EXPECT_EQ(sink.CloseDocument(), c.expected);
        EXPECT_EQ(server.CompletedJobs(), 0);
    }
}

} // namespace
