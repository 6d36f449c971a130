/*
 * Turns argv into CommandLineOptions through one table of option rows: each row gives
 * QCommandLineParser an option and a reader that checks one value and stores it. ParseCommandLine
 * registers every row, lets Qt split the arguments, then walks the table in order and calls each
 * set row's reader once per value, or once with an empty string for a flag. Only then are
 * combinations checked: headless-only options, --run-ms with --headless, --frame-every with
 * --frames, and output files that would overwrite a replay input or each other. UsageText builds
 * the same parser only to borrow Qt's option list.
 */
#include "host/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "device/can/can_adapter.h"
#include "device/can/can_library.h"

#include "host/can/CanTraceSetup.h"
#include "host/storage/StorageSetup.h"

namespace pcsim {

namespace {

/* Reads one value of an option into the options; false with the reason in
 * error. Flags are called once with an empty value. */
using ReadOption = bool (*)(const std::string& value, CommandLineOptions* o, std::string* error);

// One row per option. The table order sets both the usage text order and the order in which
// readers run, which ReadCom relies on.
struct OptionRow {
    const char* name;      // long name, without the dashes
    const char* valueName; // nullptr for a flag
    const char* help;      // the usage text's line (Qt wraps it)
    bool headlessOnly;     // needs --headless
    ReadOption read;
};

// runMsGiven is kept apart from runMs because 0 is a valid value: "--run-ms 0" must still satisfy
// the "--headless needs --run-ms" check.
bool ReadRunMs(const std::string& v, CommandLineOptions* o, std::string* error) {
    if (!ParseMilliseconds(v, &o->runMs)) {
        *error = "--run-ms takes a whole number of milliseconds from 0 to 86400000, not '" + v + "'";
        return false;
    }
    o->runMsGiven = true;
    return true;
}

// Each --press appends one entry; ParseScriptedPress writes its own reason into error.
bool ReadPress(const std::string& v, CommandLineOptions* o, std::string* error) {
    ScriptedPress press;
    if (!ParseScriptedPress(v, &press, error)) return false;
    o->presses.push_back(press);
    return true;
}

// Writability is checked now, not after the run, so that a long headless run does not end in a
// failed write.
bool ReadScreenshot(const std::string& v, CommandLineOptions* o, std::string* error) {
    if (v.empty()) {
        *error = "--screenshot needs a file name";
        return false;
    }
    if (!CheckOutputFile("--screenshot", v, error)) return false;
    o->screenshot = v;
    return true;
}

// The parser's reason gets the option name in front, e.g. "--can1: unknown adapter 'foo'; ...".
// ParseCanAdapter writes o->can[port] only on success; a repeated --can0 is read once per value,
// so the last valid one wins.
bool ReadCanPort(int port, const std::string& v, CommandLineOptions* o, std::string* error) {
    if (!ParseCanAdapter(v, &o->can[port], error)) {
        *error = "--can" + std::to_string(port) + ": " + *error;
        return false;
    }
    return true;
}

// is_directory with an error_code returns false on failure, so an unreadable path is rejected like
// a missing one. The path must be shorter than CAN_LIBRARY_DIR_MAX characters.
bool ReadCanLibDir(const std::string& v, CommandLineOptions* o, std::string* error) {
    std::error_code ignored;
    if (v.empty() || !std::filesystem::is_directory(v, ignored)) {
        *error = "--can-lib-dir: '" + v + "' is not a directory";
        return false;
    }
    if (v.size() >= CAN_LIBRARY_DIR_MAX) {
        *error = "--can-lib-dir: the path is too long";
        return false;
    }
    o->canLibDir = v;
    return true;
}

bool ReadCom(const std::string& v, CommandLineOptions* o, std::string* error) {
    // The rows are read in table order, so --headless is known here.
    if (o->headless) {
        *error = "--com needs the window: a headless run has no serial port";
        return false;
    }
    int number = 0;
    std::string path;
    if (!ParseComMapping(v, &number, &path, error)) return false;
    // emplace refuses an existing key, so "--com 3=/dev/a --com 3=/dev/b" is an error instead of
    // the second silently replacing the first.
    if (!o->comPaths.emplace(number, path).second) {
        *error = "--com " + std::to_string(number) + " is given twice";
        return false;
    }
    return true;
}

bool ReadEvent(const std::string& v, CommandLineOptions* o, std::string* error) {
    ScriptedEvent event;
    if (!ParseScriptedEvent(v, &event, error)) return false;
    o->events.push_back(event);
    return true;
}

// The directory is not checked here; the usage text says it is created if missing.
bool ReadFrames(const std::string& v, CommandLineOptions* o, std::string* error) {
    if (v.empty()) {
        *error = "--frames needs a directory";
        return false;
    }
    o->framesDir = v;
    return true;
}

// 0 is rejected because frameEveryMs 0 means "every iteration" and is also how ParseCommandLine
// tells that --frame-every was not given.
bool ReadFrameEvery(const std::string& v, CommandLineOptions* o, std::string* error) {
    if (!ParseMilliseconds(v, &o->frameEveryMs) || o->frameEveryMs == 0) {
        *error = "--frame-every takes a whole number of milliseconds from 1 to 86400000, not '" + v + "'";
        return false;
    }
    return true;
}

// Every option of the program, in the order of the usage text. Rows of one
// area stay together under their section comment.
const OptionRow kOptions[] = {
    {"headless", nullptr,
     "run the device without a window, in virtual time: a tick every 10 ms, a main loop iteration every 25 ms",
     false, [](const std::string&, CommandLineOptions* o, std::string*) { return o->headless = true; }},

    // --- Headless run ---
    {"run-ms", "N", "virtual milliseconds to run (0 to 86400000)", true, ReadRunMs},
    {"press", "KEY@MS[:DURATION_MS]",
     "hold key F1-F5 from virtual time MS for DURATION_MS (default 100); repeatable", true, ReadPress},
    {"screenshot", "FILE",
     "after the run, write the last shown screen: PNG when FILE ends in .png, else a 320 x 240, 32-bit "
     "Windows bitmap",
     true, ReadScreenshot},

    // --- Headless scripting ---
    {"event", "N@MS", "raise user event N (1 or 2, as the menu names them) at virtual time MS; repeatable", true,
     ReadEvent},
    {"frames", "DIR",
     "write the shown screen as numbered PNG files DIR/frame-000000.png, ... (created if missing), after "
     "every iteration unless --frame-every says otherwise",
     true, ReadFrames},
    {"frame-every", "MS", "with --frames: one frame at the first iteration at or after every MS virtual milliseconds",
     true, ReadFrameEvery},
    {"trace-keys", nullptr,
     "print each key change and page entry on stdout, one line each: 'MS key F3 down', 'MS key F3 up', "
     "'MS page NAME'",
     true, [](const std::string&, CommandLineOptions* o, std::string*) { return o->traceKeys = true; }},

    // --- CAN ---
    {"can0", "ADAPTER",
     "adapter of CAN port 1: kvaser[:CHANNEL] (the default), cando[:SERIAL], replay:FILE or socketcan:INTERFACE",
     false, [](const std::string& v, CommandLineOptions* o, std::string* e) { return ReadCanPort(0, v, o, e); }},
    {"can1", "ADAPTER", "adapter of CAN port 2, as --can0", false,
     [](const std::string& v, CommandLineOptions* o, std::string* e) { return ReadCanPort(1, v, o, e); }},
    {"can-lib-dir", "DIR",
     "look for libcanlib.so.1 and libCANdo.so in DIR before the loader path (default: $PCSIM_CAN_LIB_DIR)", false,
     ReadCanLibDir},
    {"can-trace", "FILE",
     "write every frame the device receives (R) and sends (T) on both ports to FILE as a candump -l log", false,
     ReadCanTraceOption},

    // --- Storage and USB stick ---
    {"root", "DIR",
     "directory that holds the unit's storage (rootfs/, usb-sticks/); created if missing (default: the working "
     "directory)",
     false, ReadStorageRoot},
    {"usb-insert", "MS", "insert the USB stick usb-sticks/disk_sda1 at virtual time MS; repeatable", true,
     ReadUsbInsert},
    // After --usb-insert: its reader checks the times against the inserts'.
    {"usb-eject", "MS",
     "eject the USB stick at virtual time MS, at least 35 ms from every --usb-insert; repeatable", true,
     ReadUsbEject},

    // --- Serial port ---
    {"com", "N=PATH",
     "COM port N (1-127) is device file PATH, not /dev/ttyS(N-1) or $PCSIM_COMN; repeatable",
     false, ReadCom},
};

// A row without valueName becomes a Qt option that takes no value. The " [headless]" mark is what
// the header of UsageText explains.
QCommandLineOption MakeOption(const OptionRow& row) {
    QString help = QString::fromUtf8(row.help);
    if (row.headlessOnly) help += QStringLiteral(" [headless]");
    QCommandLineOption option(QString::fromLatin1(row.name), help);
    if (row.valueName) option.setValueName(QString::fromLatin1(row.valueName));
    return option;
}

/* "--name" for a long option the parser did not know, "-n" for a short one. */
std::string DashedName(const QString& name) {
    // Qt reports unknown option names without their dashes; a one-letter name is taken as a short
    // option.
    return (name.size() == 1 ? "-" : "--") + name.toStdString();
}

// Kept out of kOptions so that the reading loop in ParseCommandLine never calls a reader for it.
QCommandLineOption HelpOption() {
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("print this text"));
}

void AddOptions(QCommandLineParser* parser) {
    // With ParseAsLongOptions "-headless" means "--headless" rather than the short options -h, -e,
    // -a, and so on.
    parser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Options after a stray word are still parsed, so the positional check reports the stray word
    // wherever it stands.
    parser->setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const OptionRow& row : kOptions) parser->addOption(MakeOption(row));
    parser->addOption(HelpOption());
}

/* Whether two paths name one file: the same regular file (also through a
 * link), or the same place for one that does not exist yet. A device such
 * as /dev/null may take any number of outputs. */
bool SameFile(const std::string& a, const std::string& b) {
    // When both paths exist, equivalent compares the actual files, so a link and its target match.
    // Only regular files count, so two outputs on /dev/null are allowed.
    std::error_code ignored;
    if (std::filesystem::exists(a, ignored) && std::filesystem::exists(b, ignored))
        return std::filesystem::is_regular_file(a, ignored) &&
               std::filesystem::equivalent(a, b, ignored);
    // Otherwise the absolute, weakly canonical forms are compared: "out/../trace.log" and
    // "trace.log" both become <cwd>/trace.log.
    const auto place = [](const std::string& p) {
        std::error_code e;
        return std::filesystem::weakly_canonical(std::filesystem::absolute(p, e), e);
    };
    return place(a) == place(b);
}

/* The trace file is emptied at start and the screenshot replaced at the
 * end: neither may be a replay file the run reads, nor each other. */
bool CheckOutputsAgainstInputs(const CommandLineOptions& o, std::string* error) {
    struct Named {
        std::string option;
        std::string path;
    };
    std::vector<Named> outputs;
    if (!o.canTrace.empty()) outputs.push_back({"--can-trace", o.canTrace});
    if (!o.screenshot.empty()) outputs.push_back({"--screenshot", o.screenshot});
    std::vector<Named> inputs;
    // Only a replay adapter reads a file; its selector is the trace file's path.
    for (int port = 0; port < 2; ++port) {
        if (o.can[port].adapter == CAN_ADAPTER_REPLAY && o.can[port].hasSelector)
            inputs.push_back(
                {"the replay file of --can" + std::to_string(port), o.can[port].selector});
    }
    // Each output is checked against every input, then only against the outputs after it, so each
    // pair is compared once. With both --can-trace and --screenshot on one path, the error names
    // --screenshot as the later one.
    for (size_t i = 0; i < outputs.size(); ++i) {
        for (const Named& in : inputs) {
            if (SameFile(outputs[i].path, in.path)) {
                *error = outputs[i].option + " " + outputs[i].path + " is " + in.option +
                         ": writing it would destroy the recording";
                return false;
            }
        }
        for (size_t j = i + 1; j < outputs.size(); ++j) {
            if (SameFile(outputs[i].path, outputs[j].path)) {
                *error = outputs[j].option + " " + outputs[j].path + " is the " +
                         outputs[i].option + " file: give each its own";
                return false;
            }
        }
    }
    return true;
}

} // namespace

// A bare name such as "shot.png" has no parent path, so its folder is taken as the working
// directory.
bool CheckOutputFile(const std::string& option, const std::string& v, std::string* error) {
    std::error_code ignored;
    const std::filesystem::path path(v);
    if (std::filesystem::is_directory(path, ignored)) {
        *error = option + ": " + v + " is a directory";
        return false;
    }
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    if (!std::filesystem::is_directory(folder, ignored)) {
        *error = option + ": the folder " + folder.string() + " does not exist";
        return false;
    }
    // An existing file is replaced in place; a new one needs a folder that
    // may be written in.
    const bool exists = std::filesystem::exists(path, ignored);
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        *error = option + ": cannot write " + v;
        return false;
    }
    if (!exists && ::access(folder.c_str(), W_OK) != 0) {
        *error = option + ": cannot write in " + folder.string();
        return false;
    }
    return true;
}

// Only plain digits reach strtoull, which would otherwise accept leading spaces and a sign ("-1"
// would wrap to a huge value). The 12-digit cap keeps strtoull far from overflow, and kMaxRunMs
// then rejects e.g. "86400001". Leading zeros are accepted: "00100" gives 100.
bool ParseMilliseconds(const std::string& text, uint32_t* out) {
    if (text.empty() || text.size() > 12) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0 || v > kMaxRunMs) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

std::string UsageText() {
    QCommandLineParser parser;
    AddOptions(&parser);
    std::string text = "usage: pc-simulator [OPTIONS]\n"
                       "       pc-simulator --headless --run-ms N [OPTIONS]\n"
                       "\n"
                       "Without --headless the window opens and the device runs in real time:\n"
                       "F1-F5 or the bezel buttons are the device keys, Escape closes the window.\n"
                       "Options marked [headless] need --headless.\n";
    // The option list as Qt lays it out, without its own usage line.
    const QString qtHelp = parser.helpText();
    // Qt's text starts with its own usage line; keeping everything from "Options:" drops it, and
    // the whole text is kept if the word is not found.
    const qsizetype options = qtHelp.indexOf(QStringLiteral("Options:"));
    text += '\n'; // appended, not "\n" + ...: GCC 12 at -O2 warns (-Wrestrict, wrongly)
    text += (options >= 0 ? qtHelp.mid(options) : qtHelp).toStdString();
    return text;
}

bool ParseCommandLine(int argc, const char* const* argv, CommandLineOptions* options, std::string* error) {
    CommandLineOptions o;
    // Checked before Qt sees the arguments, so only the single exact argument "CODEGEN" triggers
    // it; "CODEGEN" among other arguments is an unexpected positional argument.
    if (argc == 2 && std::strcmp(argv[1], "CODEGEN") == 0) {
        o.codegen = true;
        *options = o;
        return true;
    }
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    // Qt takes the first argument as the program name; an empty argv gets one so that parsing has
    // a name to skip.
    if (args.isEmpty()) args << QStringLiteral("pc-simulator");

    QCommandLineParser parser;
    AddOptions(&parser);
    // Parsing fails on an unknown option or a missing value. The first unknown option is reported
    // with its dashes, otherwise Qt's own message.
    if (!parser.parse(args)) {
        const QStringList unknown = parser.unknownOptionNames();
        *error = unknown.isEmpty() ? parser.errorText().toStdString()
                                   : "unknown option '" + DashedName(unknown.first()) + "'";
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = "unexpected argument '" + parser.positionalArguments().first().toStdString() + "'";
        return false;
    }
    // --help returns before any reader runs, so a help request is not turned into an error by
    // other options.
    if (parser.isSet(QStringLiteral("help"))) {
        o.help = true;
        *options = o;
        return true;
    }
    std::string headlessOnly;
    for (const OptionRow& row : kOptions) {
        const QString name = QString::fromLatin1(row.name);
        if (!parser.isSet(name)) continue;
        // Only the first headless-only option in table order is remembered, for the one-line
        // message below.
        if (row.headlessOnly && headlessOnly.empty()) headlessOnly = std::string("--") + row.name;
        // A flag has no values in Qt, so it gets one empty string and its reader runs exactly
        // once.
        const QStringList values = row.valueName ? parser.values(name) : QStringList{QString()};
        for (const QString& value : values) {
            // The first failing reader ends parsing; o is discarded and *options stays as it was.
            if (!row.read(value.toStdString(), &o, error)) return false;
        }
    }
    // Checked after all rows so that the message does not depend on where --headless stood on the
    // command line.
    if (!o.headless && !headlessOnly.empty()) {
        *error = headlessOnly + " needs --headless";
        return false;
    }
    if (o.headless && !o.runMsGiven) {
        *error = "--headless needs --run-ms N";
        return false;
    }
    if (o.frameEveryMs != 0 && o.framesDir.empty()) {
        *error = "--frame-every needs --frames DIR";
        return false;
    }
    // Needs every row read first: the trace path, the screenshot path and both ports' replay
    // files.
    if (!CheckOutputsAgainstInputs(o, error)) return false;
    *options = o;
    return true;
}

} // namespace pcsim
