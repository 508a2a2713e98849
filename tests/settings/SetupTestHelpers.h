// Helpers shared by the tests of the print setup record and of named setups.
#pragma once

#include "settings/PrintSetup.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace setuptest {

// A driver block as the drivers allocate it: a DEVMODE and 16 bytes of their own.
inline CDevModeBlock MakeBlock(int16_t orientation) {
    // calloc zeroes the block, so the DEVMODE fields not set below and the 16 private bytes read
    // as 0.
    auto* block = static_cast<DEVMODE*>(std::calloc(1, sizeof(DEVMODE) + 16));
    // dmSize covers the public structure alone and dmDriverExtra the bytes behind it. Their sum
    // must match the allocation, since the length of a DEVMODE is worked out from these two.
    block->dmSize = sizeof(DEVMODE);
    block->dmDriverExtra = 16;
    block->dmOrientation = orientation;
    return CDevModeBlock(block);
}

// Every field away from its default, offsets negative.
inline CPrintSetup& FillOddSetup(CPrintSetup& setup) {
    // Changes the caller's object in place and hands back the same reference. ExpectSameSetup
    // compares the same fields, so a new field belongs in both; left out of either, its loss in a
    // copy or a save would go unnoticed.
    setup.SetupName = "Source";
    setup.Family = "Lucida Console";
    setup.Printer.SetDevice("Source Printer", "SRC", "FILE:");
    setup.Printer.Default = 1;
    setup.Printer.Landscape = 0;
    setup.Printer.PaperSize = DMPAPER_A4;
    // Paper sizes are in tenths of a millimetre: 2970 by 2100 is 297 by 210 mm.
    setup.Printer.PaperLength = 2970;
    setup.Printer.PaperWidth = 2100;
    setup.PagesWide = 3;
    setup.PagesHigh = 4;
    setup.CharsPerLine = 132;
    setup.LinesPerPage = 90;
    setup.TabSize = 4;
    // These six fields have magnitudes 10 to 15, no two alike, so a mix-up between them shows.
    setup.HMargin = 10;
    setup.VMargin = 11;
    setup.HOffset = -12;
    setup.VOffset = -13;
    setup.HGutter = 14;
    setup.VGutter = 15;
    setup.Header = 0;
    setup.LineNumbers = 1;
    setup.FrameHeader = 1;
    setup.FramePage = 1;
    setup.HexDump = 1;
    setup.UseFileTime = 0;
    setup.XlateOemToAnsi = 0;
    setup.Highlight = 1;
    setup.HighlightColour = 1;
    return setup;
}

// EXPECT carries on after a failure, so one run reports every compared field that differs.
inline void ExpectSameSetup(const CPrintSetup& a, const CPrintSetup& b) {
    EXPECT_EQ(a.SetupName, b.SetupName);
    EXPECT_EQ(a.Family, b.Family);
    EXPECT_EQ(a.Printer.Default, b.Printer.Default);
    EXPECT_EQ(a.Printer.Name, b.Printer.Name);
    EXPECT_EQ(a.Printer.Driver, b.Printer.Driver);
    EXPECT_EQ(a.Printer.Port, b.Printer.Port);
    EXPECT_EQ(a.Printer.Landscape, b.Printer.Landscape);
    EXPECT_EQ(a.Printer.PaperSize, b.Printer.PaperSize);
    EXPECT_EQ(a.Printer.PaperLength, b.Printer.PaperLength);
    EXPECT_EQ(a.Printer.PaperWidth, b.Printer.PaperWidth);
    EXPECT_EQ(a.PagesWide, b.PagesWide);
    EXPECT_EQ(a.PagesHigh, b.PagesHigh);
    EXPECT_EQ(a.CharsPerLine, b.CharsPerLine);
    EXPECT_EQ(a.LinesPerPage, b.LinesPerPage);
    EXPECT_EQ(a.TabSize, b.TabSize);
    EXPECT_EQ(a.HMargin, b.HMargin);
    EXPECT_EQ(a.VMargin, b.VMargin);
    EXPECT_EQ(a.HOffset, b.HOffset);
    EXPECT_EQ(a.VOffset, b.VOffset);
    EXPECT_EQ(a.HGutter, b.HGutter);
    EXPECT_EQ(a.VGutter, b.VGutter);
    EXPECT_EQ(a.Header, b.Header);
    EXPECT_EQ(a.LineNumbers, b.LineNumbers);
    EXPECT_EQ(a.FrameHeader, b.FrameHeader);
    EXPECT_EQ(a.FramePage, b.FramePage);
    EXPECT_EQ(a.HexDump, b.HexDump);
    EXPECT_EQ(a.UseFileTime, b.UseFileTime);
    EXPECT_EQ(a.XlateOemToAnsi, b.XlateOemToAnsi);
    EXPECT_EQ(a.Highlight, b.Highlight);
    EXPECT_EQ(a.HighlightColour, b.HighlightColour);
}

} // namespace setuptest
