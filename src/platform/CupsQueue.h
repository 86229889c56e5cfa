#pragma once
// The print system's own word on its queues, asked through libcups: whether
// a queue can print now, and what became of a job just sent to it. The
// library is loaded when it is first asked; its header gives the types only.

#include "platform/Printers.h"

#include <QString>
#include <cups/ipp.h>
#include <optional>

// The state of queue name; none when the print system cannot be asked or
// does not know the queue.
std::optional<TQueueState> CupsQueueState(const QString& name);
// The state a print system's answer to Get-Printer-Attributes tells.
TQueueState QueueStateOf(ipp_t* answer);
// What became of this user's newest job titled title on queue name, sent
// since (seconds since the epoch) or later, watched for a moment: stopped
// or aborted at once, or else queued; none when there is no such job.
std::optional<TJobOutcome> CupsJobOutcome(const QString& name, const QString& title, qint64 since);
// Loads the print system's library from file instead of libcups.so.2 when it
// is first asked; for tests, before that.
void UseCupsLibrary(const char* file);
