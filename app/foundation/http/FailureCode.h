#pragma once

// The codes a business listener's onFail receives. The listener interface
// carries them as int; code that names a failure uses these names, and
// failureCodeOf/codeOf are the only conversions.
//
// Any other value is the API server's own "statusCode" passed on unchanged
// (for example 905, on which the data sync signs the user out).
enum class FailureCode : int {
    // No usable code: a reply without a numeric "statusCode", and every failure
    // of a download reported through DownloadResultListener.
    Unspecified = -1,
    // A reply that is not JSON, or any failure of a plain-text download.
    DataFormat = 1,
    // A transport failure without a text of its own.
    Unlisted = 1000,
    ConnectionRefused = 1001,
    TimedOut = 1002,
    // Every other transport failure: HTTP error status, refused reply, local file.
    Transport = 1003,
};

inline FailureCode failureCodeOf(int code) { return static_cast<FailureCode>(code); }
inline int codeOf(FailureCode code) { return static_cast<int>(code); }
