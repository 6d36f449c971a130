// pcsim-trace: converts CAN traces between the candump log, ASC, the unit's
// own CAN log and the replay trace (CTB), and lists CTB files.
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "host/trace/AtomicFile.h"
#include "host/trace/CtbFormat.h"
#include "host/trace/TraceConvert.h"

namespace {

// Returned when a file cannot be read, a dump is incomplete or ConvertTrace fails.
constexpr int kExitBadInput = 1; // unreadable or bad input, output not written
constexpr int kExitUsage = 2;    // wrong command line

const char kUsage[] =
    "usage: pcsim-trace convert [--from FORMAT] [--to FORMAT] [--port PORT] [--skip-bad] IN OUT\n"
    "       pcsim-trace dump FILE.ctb\n"
    "\n"
    "convert  reads IN and writes OUT, the times as offsets from the first frame.\n"
    "         FORMAT is candump (.log), asc (.asc), unit (the unit's ..._CAN1.log /\n"
    "         ..._CAN2.log) or ctb (.ctb); without --from / --to it is told by the\n"
    "         file name (and for IN by its first line).\n"
    "dump     lists the records of a CTB trace.\n"
    "\n"
    "Options:\n"
    "  --from FORMAT  format of IN\n"
    "  --to FORMAT    format of OUT\n"
    "  --port PORT    keep only the frames of port 1 or 2 (CAN1, CAN2); frames of\n"
    "                 a format without a port are put on it\n"
    "  --skip-bad     leave out the lines that cannot be read (each is reported)\n"
    "                 instead of writing nothing\n"
    "  -h, --help     print this text\n";

// Returns kExitUsage so that each command-line check in main can return its result directly.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "pcsim-trace: %s\nRun 'pcsim-trace --help' for the usage.\n", message.c_str());
    return kExitUsage;
}

// Trimmed and case-insensitive, so " can2 " becomes "CAN2" and gives port 1; port is written only
// on success and holds 0 for CAN1, 1 for CAN2.
bool ParsePort(const QString& text, int* port) {
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("1") || t == QLatin1String("CAN1")) {
        *port = 0;
    } else if (t == QLatin1String("2") || t == QLatin1String("CAN2")) {
        *port = 1;
    } else {
        return false;
    }
    return true;
}

/* Whether out names the file in already is (the same path, a hard link or
 * a symbolic link to it). Writing out would then replace the input with
 * what is being made from it. Only a regular file can be replaced so. */
bool SameFile(const std::string& in, const std::string& out) {
    struct stat a {};
    struct stat b {};
    // If either stat fails (for example OUT does not exist yet) or IN is not a regular file, the
    // two are taken as different.
    if (::stat(in.c_str(), &a) != 0 || ::stat(out.c_str(), &b) != 0 || !S_ISREG(a.st_mode))
        return false;
    // stat follows symbolic links, so equal device and inode numbers catch the same path, a hard
    // link and a symlink alike.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int Dump(const std::string& path) {
    std::string bytes, error;
    if (!pcsim::ReadWholeFile(path, &bytes, &error)) {
        std::fprintf(stderr, "pcsim-trace: %s\n", error.c_str());
        return kExitBadInput;
    }
    std::string listing, problems;
    // The listing is printed even when DumpCtb reports the trace is not whole, so the records read
    // before a problem are still shown.
    const bool whole = pcsim::DumpCtb(bytes, &listing, &problems);
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    // Flushed before anything goes to stderr, so on a shared terminal the listing comes before the
    // problems.
    std::fflush(stdout);
    // Each problem line names the tool and the file, as the converter's do.
    size_t start = 0;
    // problems holds newline-separated lines; each is printed with the tool and file prefixed.
    while (start < problems.size()) {
        const size_t end = problems.find('\n', start);
        std::fprintf(stderr, "pcsim-trace: %s: %s\n", path.c_str(),
                     problems.substr(start, end - start).c_str());
        start = end + 1;
    }
    // Exit 0 only when every record was read.
    return whole ? 0 : kExitBadInput;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    // Each argument is decoded with the locale's 8-bit encoding, so file names stay as the shell
    // gave them.
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // A single-dash word such as -help is read as the long option "help", not as the flags -h -e
    // -l -p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption from(QStringLiteral("from"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption to(QStringLiteral("to"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("PORT"));
    const QCommandLineOption skipBad(QStringLiteral("skip-bad"), QString());
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    parser.addOptions({from, to, port, skipBad, help});
    // parse, not process: Qt prints nothing and does not exit, so every error is worded here.
    if (!parser.parse(args)) {
        // Named as it is written, in the words of the other messages.
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty()) return UsageError(parser.errorText().toStdString());
        const QString& name = unknown.front();
        // A one-letter name is shown with one dash, a longer one with two: "x" gives "-x", "frm"
        // gives "--frm".
        return UsageError("unknown option '" + std::string(name.size() == 1 ? "-" : "--") +
                          name.toStdString() + "'");
    }
    if (parser.isSet(help)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) return UsageError("give a command: convert IN OUT, or dump FILE");
    const QString command = positional.front();
    if (command == QLatin1String("dump")) {
        if (positional.size() != 2) return UsageError("dump takes one FILE");
        // Each convert option is refused here rather than silently ignored.
        if (parser.isSet(from) || parser.isSet(to) || parser.isSet(port) || parser.isSet(skipBad))
            return UsageError("dump takes no options");
        return Dump(positional[1].toStdString());
    }
    if (command != QLatin1String("convert"))
        return UsageError("unknown command '" + command.toStdString() + "': convert or dump");
    if (positional.size() != 3) return UsageError("convert takes IN and OUT");

    pcsim::ConvertRequest request;
    request.inPath = positional[1].toStdString();
    request.outPath = positional[2].toStdString();
    request.skipBad = parser.isSet(skipBad);
    // Checked before ConvertTrace runs, since that would write OUT and so replace IN.
    if (SameFile(request.inPath, request.outPath))
        return UsageError("convert: OUT " + request.outPath + " is the input " + request.inPath +
                          "; writing it would replace the recording: give another OUT");
    // Both --from and --to share one parse and one message; names().front() yields "from" or "to"
    // for the message.
    for (const auto& [option, format] : {std::pair{&from, &request.from}, std::pair{&to, &request.to}}) {
        if (!parser.isSet(*option)) continue;
        const QString name = parser.value(*option);
        *format = pcsim::TraceFormatFromName(name.toStdString());
        // For example "--to csv" gives "--to 'csv': candump, asc, unit or ctb".
        if (*format == pcsim::TraceFormat::Unknown)
            return UsageError("--" + option->names().front().toStdString() + " '" + name.toStdString() +
                              "': candump, asc, unit or ctb");
    }
    // Without --port, request.port keeps the default ConvertRequest gives it.
    if (parser.isSet(port) && !ParsePort(parser.value(port), &request.port))
        return UsageError("--port '" + parser.value(port).toStdString() + "': 1 or 2 (CAN1, CAN2)");

    pcsim::ConvertReport report;
    const bool ok = pcsim::ConvertTrace(request, &report);
    // Errors and notes go to stderr whether or not the conversion succeeded; the summary goes to
    // stdout only on success.
    for (const std::string& line : report.errors)
        std::fprintf(stderr, "pcsim-trace: %s\n", line.c_str());
    for (const std::string& note : report.notes) std::fprintf(stderr, "pcsim-trace: note: %s\n", note.c_str());
    if (!ok) return kExitBadInput;
    std::printf("%s\n", report.summary.c_str());
    return 0;
}
