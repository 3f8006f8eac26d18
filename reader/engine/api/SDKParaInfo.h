#pragma once

#include <QString>

// The user of an open book together with the application id and key that the
// note-server requests carry, and the user's sign-in token, which they carry
// too so that the note server answers for that user alone. The id and key
// come from the settings, never from the program text; none of them is ever
// written to the log: this record has no text form for that reason. The
// engine itself reads only the user id.
class SDKParaInfo {
public:
    SDKParaInfo(const QString& userId, const QString& appID, const QString& appKey, const QString& userToken = {})
        : userId(userId), appID(appID), appKey(appKey), userToken(userToken) {}

    const QString& getUserId() const { return userId; }
    const QString& getAppID() const { return appID; }
    const QString& getAppKey() const { return appKey; }
    const QString& getUserToken() const { return userToken; }

private:
    QString userId;  // "-1" for the guest
    QString appID;
    QString appKey;
    QString userToken;  // empty for the guest
};
