// The converter end to end: files in, files out, through pcsim-trace itself
// and through the Linux CAN tools (log2asc, asc2log) for the ASC side.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "host/trace/AscFormat.h"
#include "host/trace/CandumpFormat.h"
#include "host/trace/CtbFormat.h"
#include "host/trace/TraceConvert.h"
#include "host/trace/UnitLogFormat.h"
#include "trace_test_support.h"

using namespace pcsim;
using trace_test::OffsetFrames;
using trace_test::ReadFile;
using trace_test::WriteFile;

namespace {

// The shared candump recording. Counts checked below come from it: 10 frames over both ports, 4 on
// port 2, 2 remote frames, 1 frame sent by the recording node.
const std::string kVehicleLog = std::string(PCSIM_TRACE_DATA) + "/vehicle.log";
// The pcsim-trace binary that Tool runs.
const std::string kTool = PCSIM_TRACE_BINARY;

// Each test gets a fresh temporary folder. Tool runs pcsim-trace there and returns its exit
// status, its stdout in out and its stderr in err.
class TraceConvert : public testing::Test {
  protected:
    trace_test::TempFolder folder;

    // args is appended to the tool's path after a single space, so one string can carry several
    // options and files.
    trace_test::RunResult Tool(const std::string& args) { return trace_test::Run(kTool + " " + args, folder); }
    std::string File(const std::string& name) const { return folder.File(name); }
    /* Converts with pcsim-trace and expects success. */
    void Convert(const std::string& in, const std::string& out, const std::string& options = "") {
        // This ASSERT returns only from the helper, not from the test, so after a failed
        // conversion the test goes on and fails at its comparisons.
        const auto r = Tool("convert " + options + " " + in + " " + out);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    void Log2Asc(const std::string& in, const std::string& out) {
        // Naming both can0 and can1 makes log2asc write the frames of both ports into the ASC
        // file.
        const auto r = trace_test::Run(std::string(PCSIM_LOG2ASC) + " -I " + in + " -O " + out + " can0 can1", folder);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    /* The frames of a file (times from its first frame), one port only,
     * without the direction (CTB has none; the converter says so). */
    std::vector<std::string> PortFrames(TraceFormat format, const std::string& path, int port) {
        std::vector<std::string> out;
        TraceReadResult r;
        ReadTrace(format, ReadFile(path), {}, &r);
        const std::vector<TraceFrame> frames = SelectFrames(r.frames, port);
        for (TraceFrame f : frames) {
            f.direction = TraceDirection::Unknown;
            out.push_back(trace_test::Describe(f));
        }
        return out;
    }
};

} // namespace

TEST_F(TraceConvert, CandumpThroughCtbAndBackKeepsEveryFrame) {
    // CTB has no port: one trace per port, as for a replay on each port.
    for (int port = 0; port < 2; ++port) {
        const std::string p = std::to_string(port + 1);
        // The port goes in as --port 1 and comes back out as --port CAN1, so both spellings are
        // covered. Port index 0 in the comparison is the same port as --port 1.
        Convert(kVehicleLog, File("port" + p + ".ctb"), "--port " + p);
        Convert(File("port" + p + ".ctb"), File("back" + p + ".log"), "--port CAN" + p);
        EXPECT_EQ(PortFrames(TraceFormat::Candump, File("back" + p + ".log"), port),
                  PortFrames(TraceFormat::Candump, kVehicleLog, port));
    }
    // Both ports into one trace: the same frames, and a note that the port is gone.
    const auto r = Tool("convert " + kVehicleLog + " " + File("both.ctb"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("CTB has no port"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 frame sent by the recording node"), std::string::npos) << r.err;
    EXPECT_NE(
        r.err.find(
            "pcsim-trace: note: CTB keeps the remote flag, but a replay port does not: 2 remote "
            "frames are played as data frames of their length, the bytes zero\n"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("10 frames"), std::string::npos) << r.out;
    // Both the summary on stdout and the records actually written count 10, so no frame is dropped
    // when the ports are merged.
    EXPECT_EQ(OffsetFrames(TraceFormat::Ctb, ReadFile(File("both.ctb")), false).size(), 10u);
}

TEST_F(TraceConvert, AscFromLog2ascThroughCtbAndBackKeepsEveryFrame) {
    // The ASC input comes from log2asc, not from this tool, so reading a foreign ASC is tested
    // too. Each port then goes round through CTB.
    Log2Asc(kVehicleLog, File("vehicle.asc"));
    for (int port = 0; port < 2; ++port) {
        const std::string p = std::to_string(port + 1);
        Convert(File("vehicle.asc"), File("asc" + p + ".ctb"), "--port " + p);
        Convert(File("asc" + p + ".ctb"), File("back" + p + ".asc"), "--port " + p);
        EXPECT_EQ(PortFrames(TraceFormat::Asc, File("back" + p + ".asc"), port),
                  PortFrames(TraceFormat::Asc, File("vehicle.asc"), port));
    }
    // Our ASC is read back by asc2log into the frames of the original log.
    Convert(kVehicleLog, File("ours.asc"));
    const auto r = trace_test::Run(std::string(PCSIM_ASC2LOG) + " -I " + File("ours.asc") + " -O " + File("asc2log.log"),
                                   folder);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(OffsetFrames(TraceFormat::Candump, ReadFile(File("asc2log.log"))),
              OffsetFrames(TraceFormat::Candump, ReadFile(kVehicleLog)));
}

TEST_F(TraceConvert, UnitLogKeepsWhatItCanAndSaysWhatItCannot) {
    Convert(kVehicleLog, File("QMX_v084_000001_CAN1.log"), "--port 1");
    // A second run under another name only captures the note on stderr: the unit log drops the one
    // remote frame of port 1.
    const auto r = Tool("convert " + kVehicleLog + " " + File("QMX_v084_000002_CAN1.log") + " --port 1");
    EXPECT_NE(r.err.find("no remote flag: 1 remote frame left out"), std::string::npos) << r.err;
    // Read back from the unit's format: CAN1 by the name, the data frames kept.
    Convert(File("QMX_v084_000001_CAN1.log"), File("from_unit.log"));
    std::vector<std::string> expected;
    // The expected frames are port 1's frames minus the remote ones (" R "), each cut at its first
    // " T". When there is no " T", find returns npos and substr keeps the whole line.
    for (const std::string& f : PortFrames(TraceFormat::Candump, kVehicleLog, 0)) {
        if (f.find(" R ") == std::string::npos) expected.push_back(f.substr(0, f.find(" T")));
    }
    EXPECT_EQ(PortFrames(TraceFormat::Candump, File("from_unit.log"), 0), expected);
}

/* Every time a CTB trace can hold (up to 2^63 - 1 microseconds) is written
 * by each text format and read back the same; a microsecond more, or a
 * time of more digits, is refused with the reason. */
TEST_F(TraceConvert, LargestTimesSurviveEveryTextFormat) {
    TraceFrame f;
    f.id = 0x124;
    f.dlc = 1;
    f.data[0] = 0x22;
    std::string ctb;
    AppendCtbHeader(&ctb);
    // The due times are 0, 2^62 and INT64_MAX microseconds. Every text format must carry each of
    // them and give back the exact CTB bytes, header included.
    for (const uint64_t due : {uint64_t{0}, uint64_t{1} << 62, uint64_t{INT64_MAX}})
        AppendCtbRecord(&ctb, f, due);
    WriteFile(File("far.ctb"), ctb);

    struct Case {
        const char* name;
        TraceFormat format;
        void (*line)(std::string*, const TraceFrame&, int64_t);
    };
    static const Case cases[] = {
        {"far.log", TraceFormat::Candump, AppendCandumpLine},
        {"far.asc", TraceFormat::Asc, AppendAscLine},
        {"far_CAN1.log", TraceFormat::UnitLog, AppendUnitLogLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Convert(File("far.ctb"), File(c.name));
        Convert(File(c.name), File("back.ctb"));
        // Byte equality: any rounding of a time in the text format would show up here.
        EXPECT_EQ(ReadFile(File("back.ctb")), ctb);

        std::string largest;
        // INT64_MAX is 9223372036854775807 microseconds, which a text format prints as
        // 9223372036854.775807 seconds.
        c.line(&largest, f, INT64_MAX);
        ASSERT_NE(largest.find("9223372036854.775807"), std::string::npos) << largest;
        // Two values just past the limit: one microsecond more, and a time with 14 whole-second
        // digits.
        for (const char* beyond : {"9223372036854.775808", "99999999999999.000000"}) {
            std::string line = largest;
            // 20 is the length of "9223372036854.775807"; the 21-character replacement simply
            // makes the line one character longer.
            line.replace(line.find("9223372036854.775807"), 20, beyond);
            // Reading must report exactly one bad line, and its reason must quote the value and
            // the largest time allowed.
            const TraceReadResult r = trace_test::ReadBytes(c.format, line);
            ASSERT_EQ(r.bad.size(), 1u) << line;
            EXPECT_NE(r.bad[0].reason.find(
                          std::string(beyond) +
                          "' is beyond the largest time a trace carries, 9223372036854.775807 s"),
                      std::string::npos)
                << r.bad[0].reason;
        }
    }
}

/* A candump log is told by its content, whatever its name; the unit log's
 * header and CTB's signature win over the name as well. */
TEST_F(TraceConvert, ContentTellsTheInputFormatBeforeTheName) {
    struct Case {
        const char* name;
        std::string bytes;
        TraceFormat format;
    };
    // The unit-log header constant followed by one record line.
    const std::string unitLog =
        std::string(kUnitLogHeader) +
        " 0    00000123    1     11                                  1.000000\n";
    // Content wins over the name: a candump line beats a unit-log name and an .asc extension, and
    // leading blank lines, CR and tabs are skipped first. The name decides only when the content
    // is empty or is not a candump line: no interface, or a time that is not a number.
    const Case cases[] = {
        {"QMX_v084_000001_CAN1.log", "(1.000000) can0 123#11\n", TraceFormat::Candump},
        {"bus_can2.log", "\r\n  \n\t(1436509052.249713) vcan1 123#R\n", TraceFormat::Candump},
        {"recording.asc", "(1.000000) can0 123#11\n", TraceFormat::Candump},
        {"recording.log", unitLog, TraceFormat::UnitLog},
        {"recording.log", std::string("CTB\0\2\0\0\0", 8), TraceFormat::Ctb},
        {"QMX_v084_000001_CAN1.log", unitLog, TraceFormat::UnitLog},
        {"QMX_v084_000001_CAN1.log", "", TraceFormat::UnitLog},
        {"QMX_v084_000001_CAN1.log", "(1.000000)\n",
         TraceFormat::UnitLog}, // no interface: not candump form
        {"QMX_v084_000001_CAN1.log", "(soon) can0 123#11\n", TraceFormat::UnitLog},
        {"recording.asc", "date Thu Jan  1 00:00:00 1970\n", TraceFormat::Asc},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TraceFormatOfInput(c.name, c.bytes), c.format) << c.name << ": " << c.bytes;
    }

    // The name says CAN1, but the content is candump, and stdout must report (candump).
    WriteFile(File("bus_CAN1.log"), "(1436509052.249713) can1 123#DEADBEEF\n");
    const auto r = Tool("convert " + File("bus_CAN1.log") + " " + File("bus.ctb"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(candump)"), std::string::npos) << r.out;
    EXPECT_EQ(OffsetFrames(TraceFormat::Ctb, ReadFile(File("bus.ctb")), false),
              (std::vector<std::string>{"0.000000 p9 s123 D dlc4 DE AD BE EF"}));
}

TEST_F(TraceConvert, BadLinesAreReportedAndNothingIsWrittenHalf) {
    WriteFile(File("broken.log"), "(1.000000) can0 123#11\n"
                                  "(1.000100) can0 123#1\n"
                                  "(1.000200) can0 124#22\n"
                                  "(1.000300) can0 XYZ#22\n");
    WriteFile(File("out.ctb"), "old");
    auto r = Tool("convert " + File("broken.log") + " " + File("out.ctb"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(File("broken.log") + ":2: data '1'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(File("broken.log") + ":4: identifier 'XYZ'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 bad lines"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(File("out.ctb")), "old");

    // With --skip-bad the bad lines are still reported on stderr, and the two good frames are
    // written, 0.000200 s apart as in the input.
    r = Tool("convert --skip-bad " + File("broken.log") + " " + File("out.ctb"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(":2: "), std::string::npos);
    EXPECT_NE(r.out.find("2 frames; skipped 2 bad lines"), std::string::npos) << r.out;
    EXPECT_EQ(OffsetFrames(TraceFormat::Ctb, ReadFile(File("out.ctb")), false),
              (std::vector<std::string>{"0.000000 p9 s123 D dlc1 11", "0.000200 p9 s124 D dlc1 22"}));

    // An output that cannot be made leaves nothing behind.
    r = Tool("convert " + kVehicleLog + " " + File("missing/out.ctb"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot create " + File("missing/out.ctb")), std::string::npos) << r.err;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(TraceConvert, CommandLineMistakesExitWithTwo) {
    struct Case {
        std::string args;
        const char* message;
    };
    // Usage mistakes exit with 2. The checks after this loop exit with 1: an OUT whose extension
    // names no format, a directory, an unreadable input.
    const Case cases[] = {
        {"", "give a command"},
        {"split a b", "unknown command 'split'"},
        {"convert " + kVehicleLog, "convert takes IN and OUT"},
        {"convert --from pcap a.log b.ctb", "--from 'pcap'"},
        {"convert --port 3 a.log b.ctb", "--port '3'"},
        {"convert --bogus a.log b.ctb", "bogus"},
        {"dump", "dump takes one FILE"},
    };
    for (const Case& c : cases) {
        const auto r = Tool(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
    auto r = Tool("convert " + kVehicleLog + " " + File("out.txt"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("give --to"), std::string::npos) << r.err;
    // A directory as OUT is reported as a directory, without also asking for --to, although its
    // name has no extension.
    r = Tool("convert " + kVehicleLog + " " + folder.Path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(folder.Path() + " is a directory"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("give --to"), std::string::npos) << r.err;
    r = Tool("convert --to asc " + kVehicleLog + " " + File("out.txt"));
    EXPECT_EQ(r.status, 0) << r.err;
    r = Tool("convert " + File("absent.log") + " " + File("out.ctb"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
}

TEST_F(TraceConvert, ConvertRefusesAnOutputThatIsItsInput) {
    // The recording must survive any spelling of its own name as OUT.
    const std::string recording = ReadFile(kVehicleLog);
    WriteFile(File("rec.log"), recording);
    std::filesystem::create_symlink(File("rec.log"), File("link.log"));
    std::filesystem::create_hard_link(File("rec.log"), File("hard.log"));
    // Four spellings of the input as OUT: the plain name, with /./, a symbolic link and a hard
    // link. The hard link shares no path text with rec.log, so only the file's identity links
    // them.
    const std::string outs[] = {File("rec.log"), folder.Path() + "/./rec.log", File("link.log"),
                                File("hard.log")};
    for (const std::string& out : outs) {
        const auto r = Tool("convert --to candump " + File("rec.log") + " " + out);
        EXPECT_EQ(r.status, 2) << out;
        // Each is refused with status 2, the message quotes OUT as it was given, and rec.log keeps
        // its bytes.
        EXPECT_NE(r.err.find("pcsim-trace: convert: OUT " + out + " is the input"),
                  std::string::npos)
            << out << ": " << r.err;
        EXPECT_EQ(ReadFile(File("rec.log")), recording) << out;
    }
    // The input named through the link, the file itself as OUT.
    const auto r = Tool("convert --to candump " + File("link.log") + " " + File("rec.log"));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(ReadFile(File("rec.log")), recording);
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(TraceConvert, EveryMessageStartsWithTheToolsName) {
    // What a script greps for, and what tells a user which program spoke.
    WriteFile(File("broken.log"), "(1.000000) can0 123#1\n");
    WriteFile(File("short.ctb"), std::string("CTB\0\2\0\0\0", 8) + "partial");
    // The cases cover a bad line, an unreadable input, an unknown format, an output that cannot be
    // created, notes only, OUT equal to the input, dump failures, and unknown commands and
    // options.
    const std::string cases[] = {
        "convert " + File("broken.log") + " " + File("out.ctb"),
        "convert " + File("absent.log") + " " + File("out.ctb"),
        "convert " + kVehicleLog + " " + File("out.txt"),
        "convert " + kVehicleLog + " " + File("missing/out.ctb"),
        "convert --port 1 " + kVehicleLog + " " + File("out.ctb"), // notes only
        "convert " + kVehicleLog + " " + kVehicleLog,
        "dump " + kVehicleLog,
        "dump " + File("absent.ctb"),
        "dump " + File("short.ctb"),
        "convert --version",
        "split",
    };
    for (const std::string& args : cases) {
        const auto r = Tool(args);
        // Each case must write something to stderr, so the notes-only run counts as one too.
        EXPECT_FALSE(r.err.empty()) << args;
        std::istringstream lines(r.err);
        for (std::string line; std::getline(lines, line);) {
            // The usage hint is the one line allowed without the prefix; rfind(prefix, 0) == 0
            // tests that a line starts with it.
            if (line == "Run 'pcsim-trace --help' for the usage.") continue;
            EXPECT_EQ(line.rfind("pcsim-trace: ", 0), 0u) << args << ": " << line;
        }
    }
    EXPECT_NE(Tool("--version").err.find("pcsim-trace: unknown option '--version'"),
              std::string::npos);
}

TEST_F(TraceConvert, DumpListsACtbFile) {
    Convert(kVehicleLog, File("one.ctb"), "--port 2");
    auto r = Tool("dump " + File("one.ctb"));
    EXPECT_EQ(r.status, 0) << r.err;
    // The exact dump table of port 2 of vehicle.log: a header line, then one line per record with
    // its time, flags, id, dlc and data bytes.
    EXPECT_EQ(r.out, "CTB version 2, 4 record(s)\n"
                     "record      time (s)  flags  id        dlc  data\n"
                     "     1      0.000000  00---  7FF       0\n"
                     "     2      0.020002  05XR-  1ABCDEF0  8\n"
                     "     3      0.739999  00---  100       8    00 11 22 33 44 55 66 77\n"
                     "     4      8.739998  00---  000       1    00\n");
    r = Tool("dump " + kVehicleLog);
    // A candump log given to dump fails with 1 and "not a CTB trace".
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a CTB trace"), std::string::npos) << r.err;
}
