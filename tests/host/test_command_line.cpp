/*
 * Checks the command-line parser and the serial-port lookup. Each test feeds an argument list
 * through parse, which puts a program name in front and gathers the parser's verdict, the options
 * it filled in and its message. The test then checks either the fields that were set or the words
 * the error must contain. Bad inputs sit in tables, each row paired with the fragment its message
 * must mention, so a reworded message fails only its own row. The ComPortPath test sets and clears
 * process environment variables, which are shared with anything else in the process that reads
 * them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <cstdlib>

#include "host/CommandLine.h"
#include "host/serial/ComPortPaths.h"
#include "host/storage_temp_dir.h"

namespace {

// One parse's outcome: ok is the parser's return value, options is what it filled in, and error is
// its message. The tests read error only to print it or to search it for a fragment.
struct Parsed {
    bool ok;
    pcsim::CommandLineOptions options;
    std::string error;
};

// args is taken by value, so putting the program name in front never changes the caller's list.
// args.data() becomes argv, and every pointer in it must outlive the call.
Parsed parse(std::vector<const char*> args) {
    // The parser is given argv the way a process gets it, with the program name first.
    args.insert(args.begin(), "pc-simulator");
    Parsed p;
    p.ok = pcsim::ParseCommandLine(static_cast<int>(args.size()), args.data(), &p.options, &p.error);
    return p;
}

TEST(CommandLine, AcceptsTheHeadlessRun) {
    Parsed p = parse({"--headless", "--run-ms", "3000", "--screenshot", "out.bmp"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.options.headless);
    EXPECT_EQ(p.options.runMs, 3000u);
    EXPECT_EQ(p.options.screenshot, "out.bmp");
    // The joined form --run-ms=0 is accepted, zero counts as a valid run length, and --headless
    // may come after the option that needs it.
    p = parse({"--run-ms=0", "--headless"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.options.screenshot.empty());
    // CODEGEN on its own sets codegen. The bad-argument table shows that lowercase codegen is
    // refused, and so is CODEGEN together with --headless.
    EXPECT_TRUE(parse({"CODEGEN"}).options.codegen);
    EXPECT_TRUE(parse({"--help"}).options.help);
    // No arguments at all is a valid parse: the window run, neither headless nor codegen.
    p = parse({}); // the window
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_FALSE(p.options.headless);
    EXPECT_FALSE(p.options.codegen);
}

TEST(CommandLine, AcceptsTheScriptingOptions) {
    // Both spellings of --event (with a space and with =) take N@MS, and the events keep their
    // command-line order.
    Parsed p = parse({"--headless", "--run-ms", "5000", "--event", "1@250", "--event=2@0", "--frames", "out",
                      "--frame-every", "40", "--trace-keys"});
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.options.events.size(), 2u);
    EXPECT_EQ(p.options.events[0].event, 1);
    EXPECT_EQ(p.options.events[0].atMs, 250u);
    EXPECT_EQ(p.options.events[1].event, 2);
    EXPECT_EQ(p.options.events[1].atMs, 0u);
    EXPECT_EQ(p.options.framesDir, "out");
    EXPECT_EQ(p.options.frameEveryMs, 40u);
    EXPECT_TRUE(p.options.traceKeys);
    // --frames without --frame-every leaves frameEveryMs at 0, which stands for a frame on every
    // iteration.
    p = parse({"--headless", "--run-ms", "10", "--frames", "out"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.frameEveryMs, 0u) << "every iteration";
    EXPECT_FALSE(p.options.traceKeys);
}

TEST(CommandLine, NamesTheProblemInBadArguments) {
    // Each row is an argument list that must be refused and a fragment its message must contain.
    // The search is for a substring, so '9999 matches the echoed value without spelling it out in
    // full. The rows pin the limits: --run-ms up to 86400000, --event N only 1 or 2, --com ports 1
    // to 127.
    static const struct {
        std::vector<const char*> args;
        const char* mentions;
    } cases[] = {
        {{"--headless"}, "--run-ms"},
        {{"--headless", "--run-ms"}, "value after '--run-ms'"},
        {{"--headless", "--run-ms", "abc"}, "'abc'"},
        {{"--headless", "--run-ms", "-5"}, "'-5'"},
        {{"--headless", "--run-ms", "1.5"}, "'1.5'"},
        {{"--headless", "--run-ms", "86400001"}, "86400000"},
        {{"--headless", "--run-ms", "99999999999999999999999"}, "'9999"},
        {{"--headless", "--run-ms", "10", "--screenshot"}, "value after '--screenshot'"},
        {{"--headless", "--run-ms", "10", "--screenshot", ""}, "file name"},
        {{"--headless", "--run-ms", "10", "--screenshot", "/no/such/dir/s.png"},
         "--screenshot: the folder /no/such/dir does not exist"},
        {{"--headless", "--run-ms", "10", "--screenshot", "/"}, "--screenshot: / is a directory"},
        {{"--run-ms", "10"}, "--run-ms needs --headless"},
        {{"--press", "F1@0"}, "--press needs --headless"},
        {{"--headless", "--run-ms", "10", "--event", "3@100"}, "must be 1 or 2, not '3'"},
        {{"--headless", "--run-ms", "10", "--event", "0@100"}, "not '0'"},
        {{"--headless", "--run-ms", "10", "--event", "1"}, "expected N@MS"},
        {{"--headless", "--run-ms", "10", "--event", "1@-5"}, "not '-5'"},
        {{"--headless", "--run-ms", "10", "--event", "1@"}, "not ''"},
        {{"--headless", "--run-ms", "10", "--frames", ""}, "--frames needs a directory"},
        {{"--headless", "--run-ms", "10", "--frames", "d", "--frame-every", "0"}, "from 1 to 86400000, not '0'"},
        {{"--headless", "--run-ms", "10", "--frames", "d", "--frame-every", "x"}, "not 'x'"},
        {{"--headless", "--run-ms", "10", "--frame-every", "100"}, "--frame-every needs --frames"},
        {{"--trace-keys"}, "--trace-keys needs --headless"},
        {{"--event", "1@5"}, "--event needs --headless"},
        {{"--frames", "d"}, "--frames needs --headless"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"codegen"}, "'codegen'"},
        {{"CODEGEN", "--headless"}, "'CODEGEN'"},
        {{"--com", "1"}, "N=PATH"},
        {{"--com", "=/dev/ttyUSB0"}, "'=/dev/ttyUSB0'"},
        {{"--com", "0=/dev/ttyUSB0"}, "from 1 to 127"},
        {{"--com", "128=/dev/ttyUSB0"}, "'128=/dev/ttyUSB0'"},
        {{"--com", "-1=/dev/ttyUSB0"}, "'-1=/dev/ttyUSB0'"},
        {{"--com", "x=/dev/ttyUSB0"}, "'x=/dev/ttyUSB0'"},
        {{"--com", "3="}, "'3='"},
        {{"--com", "2=/dev/a", "--com", "2=/dev/b"}, "--com 2 is given twice"},
        {{"--headless", "--run-ms", "10", "--com", "1=/dev/a"}, "headless run has no serial port"},
    };
    // EXPECT rather than ASSERT, so every failing row is reported, not only the first.
    for (const auto& c : cases) {
        Parsed p = parse(c.args);
        EXPECT_FALSE(p.ok) << c.mentions;
        EXPECT_NE(p.error.find(c.mentions), std::string::npos) << p.error;
    }
}

// Each case adds its outputs to a headless run. A row with an empty fragment must be accepted; any
// other row must be refused with that fragment in the message.
TEST(CommandLine, RefusesOutputsThatWouldOverwriteAnInput) {
    // The trace is emptied at start and the screenshot replaced at the end:
    // pointed at a recording the run plays, either would destroy it.
    pcsim_test::StorageTempDir temp;
    const std::string recording = temp.Path() + "/vehicle.ctb", link = temp.Path() + "/link.ctb",
                      fresh = temp.Path() + "/new.log";
    // The literal holds an embedded NUL, so the length 8 is given explicitly; without it the
    // string would stop at the first zero byte.
    std::ofstream(recording, std::ios::binary) << std::string("CTB\0\2\0\0\0", 8);
    // The link is a second name for the recording; writing the trace through it must still be
    // caught.
    std::filesystem::create_symlink(recording, link);
    const std::string replay = "replay:" + recording;
    // The same file spelled with /./ inside, so a plain comparison of the path text would miss it.
    const std::string dotted = temp.Path() + "/./vehicle.ctb";
    static const char* const kHeadless[] = {"--headless", "--run-ms", "10"};
    struct Case {
        std::vector<std::string> args;
        std::string mentions; // empty: accepted
    };
    // The last two rows must pass: outputs that differ from every input, and /dev/null given for
    // both outputs.
    const Case cases[] = {
        {{"--can0", replay, "--can-trace", recording}, "is the replay file of --can0"},
        {{"--can1", replay, "--can-trace", link}, "is the replay file of --can1"},
        {{"--can0", replay, "--can-trace", dotted}, "destroy the recording"},
        {{"--can0", replay, "--screenshot", recording},
         "--screenshot " + recording + " is the replay file"},
        {{"--can-trace", fresh, "--screenshot", fresh}, "is the --can-trace file"},
        {{"--can0", replay, "--can1", replay, "--can-trace", fresh, "--screenshot",
          temp.Path() + "/s.png"},
         ""},
        {{"--can-trace", "/dev/null", "--screenshot", "/dev/null"}, ""}, // nothing to destroy there
    };
    for (const Case& c : cases) {
        // args holds pointers into the strings of c.args, which live as long as cases, so the
        // pointers stay valid through parse.
        std::vector<const char*> args(std::begin(kHeadless), std::end(kHeadless));
        for (const std::string& a : c.args)
            args.push_back(a.c_str());
        const Parsed p = parse(args);
        if (c.mentions.empty()) {
            EXPECT_TRUE(p.ok) << p.error;
            continue;
        }
        EXPECT_FALSE(p.ok) << c.args.back();
        EXPECT_NE(p.error.find(c.mentions), std::string::npos) << p.error;
    }
}

TEST(CommandLine, ComMapsPortNumbersToDeviceFiles) {
    // In --com=10=/tmp/a=b only the first = after the port number splits the pair; the path keeps
    // its own = sign.
    Parsed p = parse({"--com", "1=/dev/ttyUSB0", "--com=10=/tmp/a=b"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.comPaths, (pcsim::ComPortMap{{1, "/dev/ttyUSB0"}, {10, "/tmp/a=b"}}));
}

TEST(ComPortPath, OptionBeforeEnvironmentBeforeDefault) {
    const pcsim::ComPortMap mapped{{2, "/dev/ttyUSB1"}};
    // The order tested is: the --com map first (port 2 ignores its variable), then PCSIM_COMn,
    // then the default /dev/ttyS(n-1). For example, port 11 gives /dev/ttyS10.
    setenv("PCSIM_COM2", "/dev/from-env-2", 1);
    setenv("PCSIM_COM3", "/dev/from-env-3", 1);
    // An empty variable counts as unset, so port 4 falls through to /dev/ttyS3.
    setenv("PCSIM_COM4", "", 1); // empty: as if unset
    EXPECT_EQ(pcsim::ComPortPath(1, mapped), "/dev/ttyS0");
    EXPECT_EQ(pcsim::ComPortPath(2, mapped), "/dev/ttyUSB1");
    EXPECT_EQ(pcsim::ComPortPath(3, mapped), "/dev/from-env-3");
    EXPECT_EQ(pcsim::ComPortPath(4, mapped), "/dev/ttyS3");
    EXPECT_EQ(pcsim::ComPortPath(11, mapped), "/dev/ttyS10");
    // The variables are removed so later tests in this process see none of them; a failed EXPECT
    // above does not skip this line.
    for (const char* name : {"PCSIM_COM2", "PCSIM_COM3", "PCSIM_COM4"}) unsetenv(name);
}

} // namespace
