#include "platform/CupsQueue.h"

#include <QElapsedTimer>
#include <QThread>
#include <cups/cups.h>
#include <dlfcn.h>

namespace {

const char* g_cupsLibrary = "libcups.so.2";

// The functions of libcups asked here. The library is loaded the first time
// the print system is asked, not with the program: it brings TLS, Kerberos
// and service discovery along, whose set-up would cost every start.
struct TCups {
    decltype(&::cupsGetJobs2) cupsGetJobs2;
    decltype(&::cupsFreeJobs) cupsFreeJobs;
    decltype(&::cupsDoRequest) cupsDoRequest;
    decltype(&::cupsLastError) cupsLastError;
    decltype(&::httpAssembleURIf) httpAssembleURIf;
    decltype(&::ippNewRequest) ippNewRequest;
    decltype(&::ippAddString) ippAddString;
    decltype(&::ippAddStrings) ippAddStrings;
    decltype(&::ippDelete) ippDelete;
    decltype(&::ippFindAttribute) ippFindAttribute;
    decltype(&::ippGetBoolean) ippGetBoolean;
    decltype(&::ippGetCount) ippGetCount;
    decltype(&::ippGetInteger) ippGetInteger;
    decltype(&::ippGetString) ippGetString;
    decltype(&::ippPort) ippPort;
};

template <typename F>
bool resolve(void* library, F& function, const char* name)
{
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

std::optional<TCups> loadCups()
{
    void* library = ::dlopen(g_cupsLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return std::nullopt;
    TCups c{};
#define QM_RESOLVE(name) resolve(library, c.name, #name)
    const bool complete = QM_RESOLVE(cupsGetJobs2) && QM_RESOLVE(cupsFreeJobs) && QM_RESOLVE(cupsDoRequest) &&
                          QM_RESOLVE(cupsLastError) && QM_RESOLVE(httpAssembleURIf) && QM_RESOLVE(ippNewRequest) &&
                          QM_RESOLVE(ippAddString) && QM_RESOLVE(ippAddStrings) && QM_RESOLVE(ippDelete) &&
                          QM_RESOLVE(ippFindAttribute) && QM_RESOLVE(ippGetBoolean) && QM_RESOLVE(ippGetCount) &&
                          QM_RESOLVE(ippGetInteger) && QM_RESOLVE(ippGetString) && QM_RESOLVE(ippPort);
#undef QM_RESOLVE
    if (!complete) {
        ::dlclose(library);
        return std::nullopt;
    }
    // The library stays loaded to the end: the table points into it.
    return c;
}

// The loaded functions; none when the library or one of them is missing,
// which is answered as a print system that cannot be asked.
const TCups* cups()
{
    static const std::optional<TCups> loaded = loadCups();
    return loaded ? &*loaded : nullptr;
}

// How long a job just sent is watched for the print system to stop or abort
// it, and how often it is asked meanwhile.
constexpr int kWatchMs = 1000;
constexpr int kAskEveryMs = 100;

QString textOf(const TCups& c, ipp_t* answer, const char* name)
{
    ipp_attribute_t* a = c.ippFindAttribute(answer, name, IPP_TAG_ZERO);
    return a ? QString::fromUtf8(c.ippGetString(a, 0, nullptr)) : QString();
}

// This user's newest job on the queue titled title and sent since then.
std::optional<ipp_jstate_t> newestJobState(const TCups& c, const QByteArray& queue, const QString& title, qint64 since)
{
    cups_job_t* jobs = nullptr;
    const int count = c.cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.constData(), 1, CUPS_WHICHJOBS_ALL);
    std::optional<ipp_jstate_t> state;
    int newest = 0;
    for (int i = 0; i < count; ++i) {
        const cups_job_t& job = jobs[i];
        // The print system counts whole seconds; the job may be stamped in
        // the second before the one its start was taken in.
        if (job.id > newest && job.creation_time + 1 >= since && QString::fromUtf8(job.title) == title) {
            newest = job.id;
            state = job.state;
        }
    }
    c.cupsFreeJobs(count, jobs);
    return state;
}

}  // namespace

TQueueState QueueStateOf(ipp_t* answer)
{
    TQueueState state;
    const TCups* c = cups();
    if (!c)
        return state;
    if (ipp_attribute_t* a = c->ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM)) {
        state.Stopped = c->ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
        state.Processing = c->ippGetInteger(a, 0) == IPP_PSTATE_PROCESSING;
    }
    if (ipp_attribute_t* a = c->ippFindAttribute(answer, "printer-state-change-time", IPP_TAG_INTEGER))
        state.Since = c->ippGetInteger(a, 0);
    if (ipp_attribute_t* a = c->ippFindAttribute(answer, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        state.Accepting = c->ippGetBoolean(a, 0);
    state.Message = textOf(*c, answer, "printer-state-message");
    if (ipp_attribute_t* a = c->ippFindAttribute(answer, "printer-state-reasons", IPP_TAG_KEYWORD))
        for (int i = 0; i < c->ippGetCount(a); ++i)
            if (const QString reason = QString::fromUtf8(c->ippGetString(a, i, nullptr));
                reason != QLatin1String("none"))
                state.Reasons << reason;
    return state;
}

std::optional<TQueueState> CupsQueueState(const QString& name)
{
    const TCups* c = cups();
    if (!c)
        return std::nullopt;
    char uri[HTTP_MAX_URI];
    c->httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", c->ippPort(),
                        "/printers/%s", name.toUtf8().constData());
    ipp_t* request = c->ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    c->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-state", "printer-state-message", "printer-state-reasons",
                                         "printer-is-accepting-jobs", "printer-state-change-time"};
    c->ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                     nullptr, wanted);
    ipp_t* answer = c->cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::optional<TQueueState> state;
    if (answer && c->cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE)
        state = QueueStateOf(answer);
    c->ippDelete(answer);
    return state;
}

std::optional<TJobOutcome> CupsJobOutcome(const QString& name, const QString& title, qint64 since)
{
    const TCups* c = cups();
    if (!c)
        return std::nullopt;
    const QByteArray queue = name.toUtf8();
    QElapsedTimer watched;
    watched.start();
    for (;;) {
        const std::optional<ipp_jstate_t> job = newestJobState(*c, queue, title, since);
        if (!job)
            return std::nullopt;
        const std::optional<TQueueState> state = CupsQueueState(name);
        const QString message = state ? state->Message : QString();
        switch (*job) {
        case IPP_JSTATE_STOPPED: return TJobOutcome{jsStopped, message};
        case IPP_JSTATE_CANCELED:
        case IPP_JSTATE_ABORTED: return TJobOutcome{jsAborted, message};
        case IPP_JSTATE_COMPLETED: return TJobOutcome{jsQueued, message};
        default:
            // A queue whose device failed stops and keeps the job waiting.
            if (state && state->Stopped)
                return TJobOutcome{jsStopped, message};
            break;
        }
        if (watched.elapsed() >= kWatchMs)
            return TJobOutcome{jsQueued, message};
        QThread::msleep(kAskEveryMs);
    }
}

void UseCupsLibrary(const char* file) { g_cupsLibrary = file; }
