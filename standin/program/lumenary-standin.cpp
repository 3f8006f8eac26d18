// lumenary-standin --data DIR [--port N] [--test-endpoints]
// Serves the stand-in servers on 127.0.0.1 until SIGINT or SIGTERM and prints
// their base addresses. The SMS check codes go to DIR/standin.log, which only
// the owner reads; --test-endpoints (for tests alone) also answers them over
// HTTP to anyone who asks.

#include "standin/StandInServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <sys/stat.h>

namespace {

int usage() {
    std::fprintf(stderr, "usage: lumenary-standin --data DIR [--port N] [--test-endpoints]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    standin::StandInServer::Options options;
    options.quiet = false;
    options.logCheckCodes = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data" && i + 1 < argc) {
            options.dataDir = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 0 || port > 65535) return usage();
            options.port = static_cast<int>(port);
        } else if (arg == "--test-endpoints") {
            options.testEndpoints = true;
        } else {
            return usage();
        }
    }
    if (options.dataDir.empty()) return usage();
    // Everything the server keeps (accounts, books, keys, its log) is its owner's alone.
    umask(077);

    // Block the stop signals before the server's threads start, so only
    // sigwait below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        standin::StandInServer server(options);
        server.start();
        std::printf("api %s\nnote %s\ntranslation %s\nresource %s\nupload %s\nsite %s\n", server.apiBase().c_str(),
                    server.noteBase().c_str(), server.translateBase().c_str(), server.resourceBase().c_str(),
                    server.uploadBase().c_str(), server.siteBase().c_str());
        if (options.testEndpoints) std::printf("test %s\n", server.testBase().c_str());
        std::fflush(stdout);
        int received = 0;
        sigwait(&signals, &received);
        server.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumenary-standin: %s\n", e.what());
        return 1;
    }
    return 0;
}
