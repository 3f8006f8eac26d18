#pragma once

#include <QString>

// The user of an open book together with the application id and key that the
// note-server requests carry. The id and key come from the settings, never
// from the program text, and are never written to the log: this record has no
// text form for that reason. The engine itself reads only the user id.
class SDKParaInfo {
public:
    SDKParaInfo(const QString& userId, const QString& appID, const QString& appKey)
        : userId(userId), appID(appID), appKey(appKey) {}

    const QString& getUserId() const { return userId; }
    const QString& getAppID() const { return appID; }
    const QString& getAppKey() const { return appKey; }

private:
    QString userId;  // "-1" for the guest
    QString appID;
    QString appKey;
};
