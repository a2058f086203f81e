// What a failure leaves for standard error: the operation, the DOS name, the host path and the
// reason, in UTF-8 that carries no control byte to the terminal.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/dos.h"
#include "platform/testing.h"
#include "tests/platform/conditions.h"
#include "tests/support/temp_drive.h"

namespace {

using dos::Condition;
using sifter::test::TempDrive;

class DiagnosticsTest : public ::testing::Test {
  protected:
    DiagnosticsTest() {
        drive.write("DOCS/A.TXT", "a");
        drive.makeDirectory("OUT");
        drive.write("RO.TXT", "r");
        std::filesystem::permissions(drive.host("RO.TXT"), std::filesystem::perms::owner_read);
        sifter::test::recordConditions();
    }
    ~DiagnosticsTest() override { dos::setErrorHandler(nullptr); }

    // {C} stands for the host directory of drive C:.
    std::string expand(std::string text) const {
        for (std::size_t at; (at = text.find("{C}")) != std::string::npos;) {
            text.replace(at, 3, drive.root().string());
        }
        return text;
    }

    int started = (dos::testing::startForTests(), 0);
    TempDrive drive;
    dos::Stream stream;
};

TEST_F(DiagnosticsTest, EachFailureSaysWhatFailedWhereAndWhy) {
    struct Case {
        const char* what;
        std::function<void(dos::Stream&)> operation;
        Condition condition;
        std::string description;
    };
    const std::string longPlace = "C:\\" + std::string(130, 'D');
    const Case cases[] = {
        {"missing directory", [](auto& s) { dos::openRead(s, "C:\\NODIR\\X.TXT"); },
         Condition::PathNotFound,
         "cannot read C:\\NODIR\\X.TXT ({C}/NODIR/X.TXT): No such file or directory"},
        {"missing file", [](auto& s) { dos::openRead(s, "C:\\docs\\b.txt"); },
         Condition::FileNotFound,
         "cannot read C:\\docs\\b.txt ({C}/DOCS/b.txt): No such file or directory"},
        {"a directory as a copy file", [](auto& s) { dos::openAppend(s, "C:\\OUT"); },
         Condition::Other, "cannot write C:\\OUT ({C}/OUT): Is a directory"},
        {"read-only", [](auto& s) { dos::openWrite(s, "C:\\RO.TXT"); }, Condition::Other,
         "cannot write C:\\RO.TXT ({C}/RO.TXT): Permission denied"},
        {"unmapped drive", [](auto&) { dos::findFirst("Q:\\X.TXT", 0); }, Condition::PathNotFound,
         "cannot search Q:\\X.TXT: drive Q: is not mapped (set SIFTER_DRIVE_Q)"},
        {"a name with a slash", [](auto& s) { dos::openWrite(s, "C:\\DOCS/A.TXT"); },
         Condition::Other, "cannot write C:\\DOCS/A.TXT: a DOS name cannot hold \"/\""},
        {"long command", [&](auto&) { dos::runCommand("LSX$ " + longPlace); }, Condition::Other,
         "cannot run LSX$ " + longPlace +
             ": the command line is longer than the shell's 124 "
             "characters"},
        {"from above", [](auto&) { dos::raise(Condition::Other, "no copy file", "", "why"); },
         Condition::Other, "no copy file: why"},
        {"from above without details", [](auto&) { dos::raise(Condition::Other); },
         Condition::Other, "stopped by a failure: not a valid name or operation here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.operation(stream);
        EXPECT_EQ(sifter::test::takeConditions(), std::vector<Condition>{c.condition});
        EXPECT_EQ(dos::lastFailure().condition, c.condition);
        EXPECT_EQ(dos::describeFailure(dos::lastFailure()), expand(c.description));
    }
}

// A failure inside the handler's own work (its clean-up) leaves the one it handles in place.
TEST_F(DiagnosticsTest, TheHandlersOwnFailuresDoNotReplaceTheFailure) {
    dos::setErrorHandler([](Condition) {
        dos::Stream other;
        dos::openRead(other, "C:\\NONE.TXT");
    });
    dos::openAppend(stream, "C:\\OUT");
    EXPECT_EQ(dos::describeFailure(dos::lastFailure()),
              expand("cannot write C:\\OUT ({C}/OUT): Is a directory"));
}

// DOS names are code page 437, shown as their glyphs; host paths keep their UTF-8 and show any
// other byte as its glyph. No control byte (C0, DEL or C1) comes through.
TEST_F(DiagnosticsTest, NamesAndHostPathsReachStandardErrorAsCleanUtf8) {
    drive.makeDirectory("M\xC3\xBCller\x1B[2J");
    dos::openRead(stream, "C:\\M\x81LLER\x1B[2J");
    const std::string host = dos::lastFailure().hostPath;
    EXPECT_EQ(dos::lastFailure().name, "C:\\M\xC3\xBCLLER\xE2\x86\x90[2J");  // ü, ← for ESC
    EXPECT_EQ(host, drive.root().string() + "/M\xC3\xBCller\xE2\x86\x90[2J");

    EXPECT_EQ(dos::diagnosticText(std::string("\x01\x07\x0A\x7F\xE9", 5)),
              "\xE2\x98\xBA\xE2\x80\xA2\xE2\x97\x99\xE2\x8C\x82\xCE\x98");
    drive.write("raw\xE9\xC2\x9B.txt", "x");  // a Latin-1 byte, then a C1 control in UTF-8
    EXPECT_EQ(dos::diagnosticHostPath(std::string("C:\\raw\xE9\xC2\x9B.txt")),
              drive.root().string() + "/raw\xCE\x98\xE2\x94\xAC\xC2\xA2.txt");
    EXPECT_EQ(dos::diagnosticName("C:\\DOCS\\A.TXT"),
              "C:\\DOCS\\A.TXT (" + drive.root().string() + "/DOCS/A.TXT)");
    EXPECT_EQ(dos::diagnosticName("Q:\\X"), "Q:\\X");
}

TEST_F(DiagnosticsTest, TheExitLinesWaitForTheEnd) {
    EXPECT_EQ(dos::exitDiagnostic(), "");
    dos::setExitDiagnostic("first");
    dos::setExitDiagnostic("one\ntwo");
    EXPECT_EQ(dos::exitDiagnostic(), "one\ntwo");
    dos::finish();  // a platform started for tests writes nothing to standard error
    EXPECT_EQ(dos::exitDiagnostic(), "one\ntwo");
    dos::testing::startForTests();
    EXPECT_EQ(dos::exitDiagnostic(), "");
}

}  // namespace
