/*
 * Converts a CAN trace between the candump, ASC, CTB and unit log formats. ConvertTrace reads the
 * whole input, refuses an output path that is a directory, takes each format from the request or
 * else from the file name (and, for the input, its bytes), and parses with ReadTrace. Bad lines
 * stop the conversion unless skipBad is set; a broken header always does. SelectFrames then
 * filters by port and moves the times so they start at zero, WriteTrace renders the frames and
 * notes what the target format cannot hold, and the result is written atomically. Errors, notes
 * and counts go into the ConvertReport.
 */
#include "host/trace/TraceConvert.h"

#include <algorithm>
#include <sys/stat.h>

#include "host/trace/AscFormat.h"
#include "host/trace/AtomicFile.h"
#include "host/trace/CandumpFormat.h"
#include "host/trace/CtbFormat.h"
#include "host/trace/UnitLogFormat.h"

namespace pcsim {

namespace {

// Picks the singular wording only for exactly one: Count(1, "frame", "frames") gives "1 frame",
// Count(0, ...) gives "0 frames".
std::string Count(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string_view BaseName(const std::string& path) {
    // For "logs/can1.log" the result is "can1.log"; a path without a slash is returned whole. The
    // view points into path, so path must outlive it.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
}

/* What the reader left out, as notes. */
void ReaderNotes(const TraceReadResult& read, std::vector<std::string>* notes) {
    if (read.errorFrames > 0)
        notes->push_back(Count(read.errorFrames, "error frame", "error frames") +
                         " left out: the traces carry data and remote frames");
    if (read.events > 0)
        notes->push_back(Count(read.events, "other event", "other events") +
                         " (statistics, chip states and the like) left out");
    notes->insert(notes->end(), read.notes.begin(), read.notes.end());
}

} // namespace

std::string DescribeBadLine(const std::string& path, TraceFormat format, const TraceBadLine& bad) {
    if (bad.line == 0) return path + ": " + bad.reason;
    if (format == TraceFormat::Ctb) return path + ": record " + std::to_string(bad.line) + ": " + bad.reason;
    return path + ":" + std::to_string(bad.line) + ": " + bad.reason;
}

std::vector<TraceFrame> SelectFrames(const std::vector<TraceFrame>& frames, int port) {
    std::vector<TraceFrame> out;
    out.reserve(frames.size());
    // Each frame is a copy, so giving it a port below leaves the input unchanged.
    for (TraceFrame f : frames) {
        // With kTracePortNone every frame is kept as it is. With a port, portless frames take that
        // port and frames of the other port are dropped.
        if (port != kTracePortNone) {
            if (f.port == kTracePortNone) f.port = static_cast<int8_t>(port);
            if (f.port != port) continue;
        }
        out.push_back(f);
    }
    if (out.empty()) return out;
    // Uses the earliest time, not the first frame's, so unsorted input works too: 5,000,000 and
    // 4,750,000 µs become 250,000 and 0. The frame order is kept.
    const int64_t start =
        std::min_element(out.begin(), out.end(), [](const TraceFrame& a, const TraceFrame& b) {
            return a.timeUs < b.timeUs;
        })->timeUs;
    for (TraceFrame& f : out) f.timeUs -= start;
    return out;
}

std::string WriteTrace(TraceFormat to, const std::vector<TraceFrame>& frames, int64_t startSeconds,
                       std::vector<std::string>* notes) {
    uint64_t ports[2] = {0, 0}, portless = 0, remote = 0, sent = 0;
    for (const TraceFrame& f : frames) {
        if (f.port == kTracePortNone) {
            ++portless;
        } else {
            // Relies on any set port being 0 or 1, the two slots of ports.
            ++ports[f.port];
        }
        // The bools add as 0 or 1.
        remote += f.remote;
        sent += f.direction == TraceDirection::Tx;
    }
    std::string out;
    // Every frame line is under 64 bytes; reserving once keeps a big
    // conversion from reallocating.
    out.reserve(frames.size() * (to == TraceFormat::UnitLog ? 80 : to == TraceFormat::Ctb ? 24 : 64) + 128);
    switch (to) {
    case TraceFormat::Candump:
    case TraceFormat::Asc:
        // Only candump and ASC carry a port, so only there does a portless frame need a default.
        if (portless > 0)
            notes->push_back(std::string("the input has no port: its frames are on ") +
                             (to == TraceFormat::Asc ? "channel 1" : "can0") + " (CAN1; --port chooses)");
        if (to == TraceFormat::Asc) {
            AppendAscHeader(&out, startSeconds);
            for (const TraceFrame& f : frames) AppendAscLine(&out, f, f.timeUs);
        } else {
            for (const TraceFrame& f : frames) AppendCandumpLine(&out, f, f.timeUs);
        }
        break;
    case TraceFormat::Ctb:
    case TraceFormat::UnitLog: {
        const char* name = to == TraceFormat::Ctb ? "CTB" : "the unit's log";
        // The note appears only when both ports are present, as only then are two buses merged.
        if (ports[0] > 0 && ports[1] > 0)
            notes->push_back(std::string(name) + " has no port: the frames of CAN1 and CAN2 are in one " +
                             (to == TraceFormat::Ctb ? "trace" : "file") + " (--port keeps one)");
        if (sent > 0)
            notes->push_back(std::string(name) + " has no direction: " +
                             Count(sent, "frame sent by the recording node becomes a frame",
                                   "frames sent by the recording node become frames") +
                             " to receive");
        if (to == TraceFormat::Ctb) {
            if (remote > 0)
                notes->push_back("CTB keeps the remote flag, but a replay port does not: " +
                                 Count(remote,
                                       "remote frame is played as a data frame of its length",
                                       "remote frames are played as data frames of their length") +
                                 ", the bytes zero");
            AppendCtbHeader(&out);
            // After SelectFrames every time is at least 0, so the unsigned cast keeps the value.
            for (const TraceFrame& f : frames) AppendCtbRecord(&out, f, static_cast<uint64_t>(f.timeUs));
        } else {
            if (remote > 0)
                notes->push_back("the unit's log has no remote flag: " +
                                 Count(remote, "remote frame", "remote frames") + " left out");
            out.append(kUnitLogHeader);
            for (const TraceFrame& f : frames) {
                // The count of written frames in ConvertTrace skips remote frames for this format
                // to match.
                if (!f.remote) AppendUnitLogLine(&out, f, f.timeUs);
            }
        }
        break;
    }
    // Unknown never reaches here from ConvertTrace, which rejects it first; the output would be
    // empty.
    default:
        break;
    }
    return out;
}

bool ConvertTrace(const ConvertRequest& request, ConvertReport* report) {
    std::string error;
    std::string bytes;
    if (!ReadWholeFile(request.inPath, &bytes, &error)) {
        report->errors.push_back(error);
        return false;
    }
    // Said before the format, which a folder's name cannot tell.
    struct stat outInfo {};
    // stat fails for a path that does not exist yet, which is allowed; only an existing directory
    // is refused.
    if (::stat(request.outPath.c_str(), &outInfo) == 0 && S_ISDIR(outInfo.st_mode)) {
        report->errors.push_back(request.outPath + " is a directory; nothing written");
        return false;
    }
    // An explicit format wins; the input may also be recognised by its bytes, but the output only
    // by its name.
    const TraceFormat from = request.from != TraceFormat::Unknown
                                 ? request.from
                                 : TraceFormatOfInput(request.inPath, bytes);
    const TraceFormat to = request.to != TraceFormat::Unknown ? request.to : TraceFormatOfPath(request.outPath);
    if (from == TraceFormat::Unknown) {
        report->errors.push_back(request.inPath +
                                 ": format unknown by its name (.log, .asc, .ctb): give --from candump|asc|unit|ctb");
        return false;
    }
    if (to == TraceFormat::Unknown) {
        report->errors.push_back(request.outPath +
                                 ": format unknown by its name (.log, .asc, .ctb): give --to candump|asc|unit|ctb");
        return false;
    }
    TraceReadOptions options;
    options.portFilter = request.port;
    // The unit's log keeps no port in its lines, so the port comes from the file name.
    if (from == TraceFormat::UnitLog) options.filePort = UnitLogPortOfName(BaseName(request.inPath));
    TraceReadResult read;
    ReadTrace(from, bytes, options, &read);
    // The input text is no longer needed once parsed; dropping it keeps its memory from adding to
    // the output's.
    bytes = std::string();
    report->badLines = read.bad.size();
    for (const TraceBadLine& bad : read.bad) report->errors.push_back(DescribeBadLine(request.inPath, from, bad));
    const bool headerBroken = !read.bad.empty() && read.bad.front().line == 0;
    if (headerBroken || (!read.bad.empty() && !request.skipBad)) {
        report->errors.push_back(headerBroken ? "nothing written"
                                              : Count(read.bad.size(), "bad line", "bad lines") + " in " +
                                                    request.inPath + "; nothing written (--skip-bad leaves them out)");
        return false;
    }
    ReaderNotes(read, &report->notes);
    // Taken from all parsed frames, before port filtering and rebasing. Only candump input passes
    // it on, in whole seconds, as the start time for ASC: 12,345,678 µs gives 12.
    int64_t startUs = 0;
    if (!read.frames.empty()) {
        startUs = std::min_element(read.frames.begin(), read.frames.end(),
                                   [](const TraceFrame& a, const TraceFrame& b) { return a.timeUs < b.timeUs; })
                      ->timeUs;
    }
    const std::vector<TraceFrame> frames = SelectFrames(read.frames, request.port);
    // The parsed frames are not needed after the copy above.
    read.frames = std::vector<TraceFrame>();
    const std::string out = WriteTrace(to, frames, from == TraceFormat::Candump ? startUs / 1000000 : 0, &report->notes);
    if (!WriteFileAtomically(request.outPath, out, &error)) {
        report->errors.push_back(error + "; nothing written");
        return false;
    }
    // Counts what was actually written: for the unit's log, remote frames are left out.
    uint64_t written = frames.size();
    if (to == TraceFormat::UnitLog) {
        written = static_cast<uint64_t>(std::count_if(frames.begin(), frames.end(),
                                                      [](const TraceFrame& f) { return !f.remote; }));
    }
    report->frames = written;
    report->summary = request.inPath + " (" + TraceFormatName(from) + ") -> " + request.outPath + " (" +
                      TraceFormatName(to) + "): " + Count(written, "frame", "frames");
    // Reached with bad lines only under --skip-bad, so the summary says how many were dropped.
    if (!read.bad.empty()) report->summary += "; skipped " + Count(read.bad.size(), "bad line", "bad lines");
    return true;
}

} // namespace pcsim
