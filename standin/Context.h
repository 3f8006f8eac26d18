#pragma once

#include "standin/Database.h"
#include "standin/KitKeys.h"
#include "standin/StandInServer.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace standin {

// What every part of the server shares: its options and clock, the database,
// the per-user change times and the server's own log file.
class Context {
public:
    explicit Context(StandInServer::Options options);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const StandInServer::Options options;
    Database db;
    // The upload host's key pair and bucket, from the data folder.
    const KitKeys kit;
    // Signs the download addresses the API hands out; known to this server only.
    const std::string urlSecret;
    std::string resourceBase;  // set once the port is known, before serving

    std::int64_t now() const { return options.clock(); }
    // The time of a new change of the user's data: after every earlier one,
    // so "changed after T" never misses a change. Needs the database locked.
    std::int64_t nextChange(std::int64_t uid);
    std::int64_t lastChange(std::int64_t uid);
    // The user of a live sign-in token, or 0. Needs the database locked.
    std::int64_t userOfToken(const std::string& token);
    std::string dataPath(const std::string& name) const;

    // One line in "<data>/standin.log" (and on stderr unless quiet).
    void log(const std::string& line);
    // One line in the log file alone, never on stderr: for what only the
    // server's owner may read.
    void logPrivately(const std::string& line);

private:
    std::mutex logMutex;
    std::FILE* logFile = nullptr;
};

}  // namespace standin
