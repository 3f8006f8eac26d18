#pragma once

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The stand-in program (STANDIN_PROGRAM) on a data folder, a child of the
// test: "--data DIR" and the further arguments given, its output read up to
// its last address line, its error output in errorFile (none: dropped).
// Killed with SIGKILL at the end unless it ended before.
class StandInProgram {
public:
    StandInProgram(const std::string& dataDir, const std::vector<std::string>& arguments,
                   const std::string& errorFile = "/dev/null") {
        std::vector<std::string> all{STANDIN_PROGRAM, "--data", dataDir};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all) argv.push_back(argument.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            const int errors = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(errors, 2);
            execv(STANDIN_PROGRAM, argv.data());
            _exit(127);
        }
        close(out[1]);
        output = fdopen(out[0], "r");
        char line[512];
        // The addresses come first, one a line, the site's last; the bounded
        // read only guards a hang.
        for (int i = 0; i < 8 && output && std::fgets(line, sizeof line, output); ++i) {
            const std::string text(line);
            if (text.rfind("api ", 0) == 0) port = std::stoi(text.substr(text.rfind(':') + 1));
            lines += text;
            if (text.rfind("site ", 0) == 0) break;
        }
    }
    ~StandInProgram() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output) std::fclose(output);
    }
    StandInProgram(const StandInProgram&) = delete;
    StandInProgram& operator=(const StandInProgram&) = delete;

    void signal(int number) { kill(pid, number); }
    void killHard() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    int port = 0;
    std::string lines;

private:
    pid_t pid = -1;
    std::FILE* output = nullptr;
};
