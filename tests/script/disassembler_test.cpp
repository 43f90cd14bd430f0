// The bytecode listing: exact text, instruction lengths, illegal opcodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelvor.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string List(Bytes program, int32_t start, int32_t end)
{
    program.resize(program.size() + 8, 0);  // room for operand reads near the end
    std::string text(64 * 1024 * 8, '\x7F');
    KELVOR_CONVM_Disassemble(text.data(), program.data(), start, end);
    return std::string(text.c_str());
}

TEST(Disassembler, ListsWorkedExampleExactly)
{
    const Bytes program{0x3D, 0x01, 0x00, 0x08, 0x02, 0x00, 0x0C, 0x04, 0x16,
                        0x03, 0x00, 0x07, 0x13, 0x00, 0x05, 0x03, 0x00, 0x07};
    EXPECT_EQ(List(program, 0, 18),
              "$0000\tIFCANSEETARGET\r\n"
              "$0001\tJTR $0008\r\n"
              "$0004\tJFS $000C\r\n"
              "$0007\tEND\r\n"
              "$0008\tKILLIT\r\n"
              "$0009\tJMP $0007\r\n"
              "$000C\tQUOTE $0005\r\n"
              "$000F\tJMP $0007\r\n");
    EXPECT_EQ(List(program, 8, 12), "$0008\tKILLIT\r\n$0009\tJMP $0007\r\n");
}

TEST(Disassembler, InstructionTextsAndLengths)
{
    struct Case {
        Bytes program;
        const char *listing;
    } cases[] = {
        // Opcodes without a text list as one-byte ILLEGAL lines; their operand
        // bytes then list as instructions of their own.
        {{0x18, 0x00, 0x04}, "$0000\tILLEGAL $18\r\n$0001\tNOP\r\n$0002\tEND\r\n"},
        {{0x15, 0x00, 0x01, 0xAB, 0xCD, 0x00, 0x03}, "$0000\tPALFROM $0001, $ABCD, $0003\r\n"},
        {{0x10, 0x00, 0x01, 0x00, 0x02}, "$0000\tADDINVENTORY $0001, $0002\r\n"},
        {{0x17, 0x00, 0x01, 0x00, 0x02}, "$0000\tADDWEAPON $0001, $0002\r\n"},
        {{0x1E, 0x00, 0x03, 0x00, 0x32}, "$0000\tADDAMMO $0003, $0032\r\n"},
        {{0x36, 0x00, 0x03, 0x00, 0x32}, "$0000\tIFPINVENTORY $0003, $0032\r\n"},
        {{0x11, 0x00, 0x01, 0x1D, 0x00, 0x02}, "$0000\tADDPHEALTHL $0001\r\n$0003\tGLOBALSOUND $0002\r\n"},
        {{0x32, 0x00, 0x10, 0x33, 0x00, 0x01, 0x34, 0x00, 0x02},
         "$0000\tIFRND $0010\r\n$0003\tIFP $0001\r\n$0006\tIFCOUNT $0002\r\n"},
        {{0x35, 0x00, 0x01, 0x37, 0x00, 0x02, 0x38, 0x00, 0x03, 0x39, 0x00, 0x04, 0x3C, 0x00, 0x05},
         "$0000\tIFPDISTL $0001\r\n$0003\tIFSPAWNEDBY $0002\r\n$0006\tIFPHEALTHL $0003\r\n"
         "$0009\tIFMOVE $0004\r\n$000C\tIFACTOR $0005\r\n"},
        {{0x3E, 0xBE, 0xEF}, "$0000\tADDPAMMOL $BEEF\r\n"},
        {{0x3A, 0x3B, 0xFF, 0x40}, "$0000\tILLEGAL $3A\r\n$0001\tILLEGAL $3B\r\n$0002\tILLEGAL $FF\r\n$0003\tILLEGAL $40\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - &cases[0]);
        EXPECT_EQ(List(c.program, 0, static_cast<int32_t>(c.program.size())), c.listing);
    }
}

TEST(Disassembler, EmptyRangesAndTheTopOfTheAddressSpace)
{
    EXPECT_EQ(List({0x04}, 0, 0), "");
    EXPECT_EQ(List({0x04}, 5, 2), "");
    // An instruction that passes offset 0xFFFF ends the listing rather than
    // wrapping round to offset 0 (List adds zero bytes after the program).
    Bytes program(65536, 0x15);
    EXPECT_EQ(List(program, 0xFFFC, 0xFFFF), "$FFFC\tPALFROM $1515, $1500, $0000\r\n");
    // Only the low 16 bits of start and end count.
    EXPECT_EQ(List({0x04, 0x16}, 0x10001, 0x10002), "$0001\tKILLIT\r\n");
}

}  // namespace
