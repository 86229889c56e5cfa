#include "platform/CupsQueue.h"

#include <QElapsedTimer>
#include <QThread>
#include <cups/cups.h>

namespace {

// How long a job just sent is watched for the print system to stop or abort
// it, and how often it is asked meanwhile.
constexpr int kWatchMs = 1000;
constexpr int kAskEveryMs = 100;

QString textOf(ipp_t* answer, const char* name)
{
    ipp_attribute_t* a = ippFindAttribute(answer, name, IPP_TAG_ZERO);
    return a ? QString::fromUtf8(ippGetString(a, 0, nullptr)) : QString();
}

// This user's newest job on the queue titled title and sent since then.
std::optional<ipp_jstate_t> newestJobState(const QByteArray& queue, const QString& title, qint64 since)
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.constData(), 1, CUPS_WHICHJOBS_ALL);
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
    cupsFreeJobs(count, jobs);
    return state;
}

}  // namespace

TQueueState QueueStateOf(ipp_t* answer)
{
    TQueueState state;
    if (ipp_attribute_t* a = ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM)) {
        state.Stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
        state.Processing = ippGetInteger(a, 0) == IPP_PSTATE_PROCESSING;
    }
    if (ipp_attribute_t* a = ippFindAttribute(answer, "printer-state-change-time", IPP_TAG_INTEGER))
        state.Since = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(answer, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        state.Accepting = ippGetBoolean(a, 0);
    state.Message = textOf(answer, "printer-state-message");
    if (ipp_attribute_t* a = ippFindAttribute(answer, "printer-state-reasons", IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(a); ++i)
            if (const QString reason = QString::fromUtf8(ippGetString(a, i, nullptr)); reason != QLatin1String("none"))
                state.Reasons << reason;
    return state;
}

std::optional<TQueueState> CupsQueueState(const QString& name)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     name.toUtf8().constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-state", "printer-state-message", "printer-state-reasons",
                                         "printer-is-accepting-jobs", "printer-state-change-time"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)), nullptr,
                  wanted);
    ipp_t* answer = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::optional<TQueueState> state;
    if (answer && cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE)
        state = QueueStateOf(answer);
    ippDelete(answer);
    return state;
}

std::optional<TJobOutcome> CupsJobOutcome(const QString& name, const QString& title, qint64 since)
{
    const QByteArray queue = name.toUtf8();
    QElapsedTimer watched;
    watched.start();
    for (;;) {
        const std::optional<ipp_jstate_t> job = newestJobState(queue, title, since);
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
