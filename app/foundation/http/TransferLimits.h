#pragma once

#include <QtGlobal>

// The bounds one transfer runs under, so that a peer that lies, drips or
// stalls ends in a failure report instead of holding memory or a thread.
// The defaults come from NetworkSettings; a request may carry tighter ones.
// A bound of 0 is off.
struct TransferLimits {
    // Largest reply body accepted; the transfer aborts as soon as it is passed
    // (or announced by Content-Length).
    qint64 maxBodyBytes = 0;
    // Longest time without any progress (bytes sent or received).
    int idleTimeoutMs = 0;
    // Longest time for the whole transfer, however steadily bytes arrive.
    int deadlineMs = 0;
    // The exact body size the caller expects, or -1 when unknown. When known,
    // a body of another size fails.
    qint64 expectedBytes = -1;
    // The body's size must be known beforehand, from a Content-Length or the
    // expected size, and then be met. Without it a body cut short passes: a
    // connection that closes early ends it, and Qt takes a malformed chunk
    // size for the last chunk without an error. Downloads require this.
    bool framingRequired = false;

    // An API or note-server call: a reply of a few MiB, a deadline in seconds.
    static TransferLimits api();
    // An API call whose reply is a list that grows with the library (the
    // book-list sync, the reading positions): the list cap, and the deadline
    // of a download, which a reply of that size may need on a slow line.
    static TransferLimits apiList();
    // A file upload: the reply of an API call, the deadline of a download,
    // framing required.
    static TransferLimits upload();
    // A file download: capped at the expected size when given, otherwise at
    // the download setting; a deadline in minutes; framing required.
    static TransferLimits download(qint64 expectedBytes = -1);
};
