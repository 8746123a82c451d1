/*
 * Starts a binary as a child process in a temporary folder and turns what it prints into text that
 * tests can compare exactly. A Scratch owns the folder for its lifetime; its run methods fork,
 * apply the RunOptions in the child and exec, while the parent drains the pipes, waits for the
 * child and normalises the output. The free functions at the end tell tests which conditions a run
 * can be put under and load the files they need.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace e2e {
namespace fs = std::filesystem;

namespace {

// The search resumes after the inserted text, so a `to` that contains `from` is not replaced
// again. An empty `from` would match everywhere.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// Whether `text` holds, at `at`, the shape `shape`, where '9' stands for any digit.
bool has_shape(const std::string& text, std::size_t at, std::string_view shape) {
  // `at` must not exceed the size of the text, or this unsigned subtraction wraps.
  if (text.size() - at < shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    char c = text[at + i];
    if (shape[i] == '9' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[i])
      return false;
  }
  return true;
}

// Replaces what changes from run to run: each log entry's local date and time
// by "[log] ", a line holding only a UTC time by "{utc}", the scratch path by "{cwd}".
std::string normalise(const std::string& text, const std::string& scratch) {
  constexpr std::string_view kLogPrefix = "9999/99/99 99:99:99 ";
  constexpr std::string_view kUtcLine = "9999-99-99 99:99:99\n";
  std::string result;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    // `end` lies just past the newline, or at the end of the text when the last line has none.
    end = end == std::string::npos ? text.size() : end + 1;
    // Only the prefix is consumed here; the rest of the entry is copied below. A UTC time must
    // fill its whole line, so the same digits inside a longer line stay.
    if (has_shape(text, at, kLogPrefix)) {
      result += "[log] ";
      at += kLogPrefix.size();
    } else if (end - at == kUtcLine.size() && has_shape(text, at, kUtcLine)) {
      result += "{utc}\n";
      at = end;
      continue;
    }
    result.append(text, at, end - at);
    at = end;
  }
  return replace_all(result, scratch, "{cwd}");
}

// One pipe being read: where its bytes go, and after how many lines the
// reader gives up and closes its end (-1: never).
struct PipeReader {
  int fd;
  std::string* sink;
  int line_limit = -1;

  // With a limit of 0 this holds before a single byte is read, so `drain` closes that pipe at
  // once.
  bool has_enough() const {
    return line_limit >= 0 &&
           std::count(sink->begin(), sink->end(), '\n') >= static_cast<long>(line_limit);
  }
};

// Reads the pipes until they close, or until a reader has read its lines.
void drain(std::vector<PipeReader> readers) {
  // Takes over the descriptors and closes each one. An entry set to -1 keeps its place, so both
  // vectors share indexes, and poll ignores it.
  std::vector<pollfd> fds;
  std::size_t open_count = 0;
  for (PipeReader& reader : readers) {
    if (reader.has_enough()) {
      close(reader.fd);
      reader.fd = -1;
    } else {
      ++open_count;
    }
    fds.push_back({reader.fd, POLLIN, 0});
  }
  char buffer[65536];
  while (open_count > 0) {
    // The pipes are polled together, since a child blocked on one full pipe would never finish the
    // other. A poll interrupted by a signal is tried again.
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      // A reader that stops after some lines takes one byte at a time, as a
      // line-oriented reader would not read past the end of its last line.
      std::size_t wanted = readers[i].line_limit >= 0 ? 1 : sizeof buffer;
      ssize_t n = read(fds[i].fd, buffer, wanted);
      if (n > 0) readers[i].sink->append(buffer, static_cast<std::size_t>(n));
      // End of file and a read error both end this pipe. A hang-up without data also arrives here,
      // as a read of 0 bytes.
      if (n <= 0 || readers[i].has_enough()) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

// Sets `resource` to `kib` KiB (soft and hard) unless `kib` is 0.
bool limit_resource(int resource, unsigned long kib) {
  if (kib == 0) return true;
  rlimit limit{kib * 1024, kib * 1024};
  return setrlimit(resource, &limit) == 0;
}

}  // namespace

Scratch::Scratch() {
  std::string pattern = (fs::temp_directory_path() / "psapgen-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // mkdtemp has filled in the pattern in place. Links are resolved so that `normalise` finds the
  // path as a process inside the folder sees it.
  path_ = fs::canonical(pattern).string();
}

Scratch::~Scratch() {
  std::error_code ignored;
  // A test may have taken permissions away from the folder, which would stop its removal. Errors
  // are ignored because a destructor must not throw.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void Scratch::write(const std::string& relative, const std::string& content) const {
  fs::path file = fs::path(path_) / relative;
  fs::create_directories(file.parent_path());
  // The temporary stream is closed at the end of this statement, so the content is on file before
  // a child starts.
  std::ofstream(file, std::ios::binary) << content;
}

std::string Scratch::read(const std::string& relative) const {
  std::ifstream in(fs::path(path_) / relative, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool Scratch::exists(const std::string& relative) const {
  std::error_code ignored;
  // The link itself is examined, so a dangling symbolic link counts as existing.
  return fs::exists(fs::symlink_status(fs::path(path_) / relative, ignored));
}

std::vector<std::string> Scratch::listing() const {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(path_)) {
    std::string name = fs::relative(entry.path(), path_).string();
    if (entry.is_directory() && !entry.is_symlink()) name += "/";
    entries.push_back(name);
  }
  // The iterator gives no fixed order.
  std::sort(entries.begin(), entries.end());
  return entries;
}

RunResult Scratch::run(const std::vector<std::string>& args, const RunOptions& options) const {
  return run_program(PSAPGEN_BINARY, args, options);
}

RunResult Scratch::run_check(const std::vector<std::string>& args,
                             const RunOptions& options) const {
  return run_program(PSAPGEN_CHECK_BINARY, args, options);
}

RunResult Scratch::run_program(const char* binary, const std::vector<std::string>& args,
                               const RunOptions& options) const {
  const std::string run_dir = options.cwd.empty() ? path_ : options.cwd;
  const std::string pwd_value = options.pwd.empty() ? run_dir : options.pwd;
  const std::string program = options.argv0.empty() ? binary : options.argv0;
  // PSAPGEN_E2E_WRAPPER runs the binary under another program, for example
  // "valgrind --error-exitcode=99 --leak-check=full -q".
  std::vector<std::string> wrapper;
  if (const char* words = std::getenv("PSAPGEN_E2E_WRAPPER")) {
    std::istringstream split(words);
    for (std::string word; split >> word;) wrapper.push_back(word);
  }
  std::vector<char*> argv;
  // These pointers borrow from `wrapper`, `program` and `args`, which must stay unchanged until
  // the exec.
  for (std::string& word : wrapper) argv.push_back(word.data());
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child == 0) {
    dup2(out_pipe[1], 1);
    // Sharing one pipe keeps the two streams in the order they were written.
    dup2(options.one_pipe ? out_pipe[1] : err_pipe[1], 2);
    // A leftover read end in the child would keep it from meeting a broken pipe when the parent
    // stops reading.
    close(out_pipe[0]);
    close(err_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // This comes before chdir, so a relative name counts from the test's own folder. Statuses 125
    // to 127 report a setup step, the run folder or the exec that failed.
    if (!options.stdout_file.empty()) {
      int fd = open(options.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (fd < 0 || dup2(fd, 1) != 1) _exit(125);
      close(fd);
    }
    if (options.close_stdin) close(0);
    if (options.close_stdout) close(1);
    if (options.close_stderr) close(2);
    if (!limit_resource(RLIMIT_AS, options.address_space_kib) ||
        !limit_resource(RLIMIT_STACK, options.stack_kib) ||
        !limit_resource(RLIMIT_FSIZE, options.file_size_kib))
      _exit(125);
    if (options.cpu_seconds != 0) {
      rlimit cpu{options.cpu_seconds, options.cpu_seconds};
      if (setrlimit(RLIMIT_CPU, &cpu) != 0) _exit(125);
    }
    for (const std::string& variable : options.environment) {
      // putenv keeps the pointer instead of a copy; `options` lives on until the exec.
      if (putenv(const_cast<char*>(variable.c_str())) != 0) _exit(125);
    }
    if (chdir(run_dir.c_str()) != 0) _exit(126);
    if (options.remove_cwd && rmdir(run_dir.c_str()) != 0) _exit(126);
    // Set after the added variables, so it wins over a PWD among them.
    setenv("PWD", pwd_value.c_str(), 1);
    if (wrapper.empty()) {
      execv(binary, argv.data());
    } else {
      // A wrapper must find the program by its path, so a custom argv[0] gives way to it.
      argv[wrapper.size()] = const_cast<char*>(binary);  // argv[0] is for the binary only
      execvp(argv[0], argv.data());
    }
    // _exit skips the exit handlers and stream buffers copied from the test process.
    _exit(127);
  }
  // While the parent holds a write end, its reads would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  std::string out, err;
  // Draining comes before waitpid, because a child stuck on a full pipe never exits.
  drain({{out_pipe[0], &out, options.stdout_lines}, {err_pipe[0], &err}});
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  RunResult result;
  // A child killed by signal 9 gives 128 + 9 = 137.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  if (options.one_pipe) {
    result.combined = normalise(out, path_);
  } else {
    result.out = normalise(out, path_);
    result.err = normalise(err, path_);
  }
  return result;
}

bool wrapped() {
  return std::getenv("PSAPGEN_E2E_WRAPPER") != nullptr;
}

// g++ marks an AddressSanitizer build with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
#define PSAPGEN_E2E_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PSAPGEN_E2E_ASAN 1
#endif
#endif

// The sanitizer is settled at compile time, the wrapper at each call.
bool limits_apply() {
#if defined(PSAPGEN_E2E_ASAN)
  return false;
#else
  return !wrapped();
#endif
}

std::string failing_allocator() {
#if defined(PSAPGEN_FAILING_ALLOCATOR)
  return PSAPGEN_FAILING_ALLOCATOR;
#else
  return "";
#endif
}

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Unlike Scratch::read, a missing file throws here, so a wrong path cannot pass for content.
std::string whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string fixture(const std::string& name) {
  return whole_file(fs::path(PSAPGEN_FIXTURES) / name);
}

}  // namespace e2e
