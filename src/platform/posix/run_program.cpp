#include "platform/run_program.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <thread>
#include <utility>

#include "platform/posix/file_io.hpp"

extern char** environ;

namespace lanewatch::platform {
namespace {

std::unexpected<Error> error_of(int code) { return posix::os_error(code); }

// Closes its descriptor on every way out of run_program; -1 means there is none to close.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// ready is set only once init has succeeded, so destroy never sees an uninitialised object.
struct Actions {
    posix_spawn_file_actions_t actions{};
    bool ready = false;
    ~Actions() {
        if (ready) posix_spawn_file_actions_destroy(&actions);
    }
};

// An exit with code 3 sets exited and exit_code 3; a death by SIGKILL sets only signal, to 9.
void record_status(int status, ProgramRun& run) {
    if (WIFEXITED(status)) {
        run.exited = true;
        run.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
}

}  // namespace

Result<ProgramRun> run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                               const std::filesystem::path& working_dir, std::chrono::milliseconds limit,
                               std::size_t max_output) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return error_of(errno);
    Fd read_end{ends[0]};
    Fd write_end{ends[1]};

    Actions a;
    if (int e = posix_spawn_file_actions_init(&a.actions); e != 0) return error_of(e);
    a.ready = true;
    int e = posix_spawn_file_actions_addopen(&a.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (e == 0) e = posix_spawn_file_actions_adddup2(&a.actions, write_end.fd, STDOUT_FILENO);
    if (e == 0) e = posix_spawn_file_actions_addopen(&a.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (e == 0 && !working_dir.empty()) e = posix_spawn_file_actions_addchdir_np(&a.actions, working_dir.c_str());
    if (e != 0) return error_of(e);

    std::vector<std::string> argv_text{program.string()};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The program is named by its full path: a relative one would be taken from the new
    // working directory.
    const std::string path = std::filesystem::absolute(program).string();
    pid_t pid = 0;
    if (int s = ::posix_spawn(&pid, path.c_str(), &a.actions, nullptr, argv.data(), environ); s != 0) {
        return error_of(s);
    }
    ::close(std::exchange(write_end.fd, -1));

    ProgramRun run;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto left_ms = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    };
    // Read until its output ends (it exited, or closed it) or the time is up.
    char buffer[4096];
    while (true) {
        pollfd p{read_end.fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, left_ms());
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;  // time is up
        const ssize_t n = ::read(read_end.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const std::size_t room = max_output - std::min(max_output, run.output.size());
        run.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
    }
    // Then wait for its end, up to the same deadline.
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            record_status(status, run);
            return run;
        }
        if (done < 0 && errno != EINTR) return error_of(errno);
        if (left_ms() == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.timed_out = true;
    return run;
}

}  // namespace lanewatch::platform
