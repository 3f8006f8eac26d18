/*
 * Builds the bounds for each kind of transfer from NetworkSettings, read at every call; a field
 * that a preset leaves alone keeps the struct's default.
 */
#include "app/foundation/http/TransferLimits.h"

#include "app/foundation/http/NetworkSettings.h"

TransferLimits TransferLimits::api() {
    TransferLimits limits;
    limits.maxBodyBytes = NetworkSettings::apiReplyLimitBytes();
    limits.idleTimeoutMs = NetworkSettings::transferTimeoutMs();
    limits.deadlineMs = NetworkSettings::apiDeadlineMs();
    return limits;
}

TransferLimits TransferLimits::apiList() {
    // Starting from api() keeps the idle time-out the same for both; only the size cap and the
    // deadline are replaced.
    TransferLimits limits = api();
    limits.maxBodyBytes = NetworkSettings::apiListReplyLimitBytes();
    limits.deadlineMs = NetworkSettings::downloadDeadlineMs();
    return limits;
}

TransferLimits TransferLimits::download(qint64 expectedBytes) {
    TransferLimits limits;
    limits.expectedBytes = expectedBytes;
    // A known size is its own cap: 500 expected bytes cap the body at 500, while -1 takes the
    // download setting.
    limits.maxBodyBytes = expectedBytes >= 0 ? expectedBytes : NetworkSettings::downloadLimitBytes();
    limits.idleTimeoutMs = NetworkSettings::transferTimeoutMs();
    limits.deadlineMs = NetworkSettings::downloadDeadlineMs();
    limits.framingRequired = true;
    return limits;
}

TransferLimits TransferLimits::upload() {
    TransferLimits limits = api();
    limits.deadlineMs = NetworkSettings::downloadDeadlineMs();
    // A reply cut short must not confirm an upload: Qt at times ends a chunked
    // body at the peer's close as if whole.
    limits.framingRequired = true;
    return limits;
}
