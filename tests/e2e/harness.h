// Runs the real psapgen and psapgen-check binaries in a fresh scratch folder
// and captures what they leave: exit status, standard output, standard error
// and files.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
  int status = -1;       // exit status, or 128 + signal number
  std::string out;       // standard output, with the scratch path as {cwd}, the UTC line as {utc}
  std::string err;       // standard error, each entry's date and time as [log]
  std::string combined;  // with one_pipe: both streams as one pipe saw them
};

struct RunOptions {
  std::string cwd = {};     // where it runs; the scratch folder when empty
  std::string pwd = {};     // PWD; the run folder when empty
  std::string argv0 = {};   // argv[0]; the binary's path when empty
  bool one_pipe = false;    // standard output and error share one pipe
  bool remove_cwd = false;  // the run folder is removed after the child enters it
  // Standard streams closed in the child before it starts (as `<&-`, `>&-`, `2>&-`).
  bool close_stdin = false;
  bool close_stdout = false;
  bool close_stderr = false;
  // When set, standard output goes to this file instead of a pipe.
  std::string stdout_file = {};
  // When set, the reader of standard output closes its end after this many
  // lines (0: before the child writes anything), as `| head -n N` does.
  int stdout_lines = -1;
  // Resource limits set in the child, in KiB, as `ulimit -v` and `ulimit -s`
  // do (soft and hard); 0 leaves the limit as it is.
  unsigned long address_space_kib = 0;
  unsigned long stack_kib = 0;
  // The largest file the child may write, in KiB, as `ulimit -f` (in blocks
  // of 1 KiB) does; 0 leaves the limit as it is.
  unsigned long file_size_kib = 0;
  // Processor time in seconds (soft and hard, as `ulimit -t`); past it the
  // system kills the child, so that a run that would spin for ever ends
  // with status 137. 0 leaves the limit as it is.
  unsigned long cpu_seconds = 0;
  // Variables added to the child's environment, each "NAME=value".
  std::vector<std::string> environment = {};
};

class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& path() const { return path_; }
  // Writes `content` to `relative` (parent folders created).
  void write(const std::string& relative, const std::string& content) const;
  // The content of `relative`, or "<missing>".
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  // Every file and folder below the scratch folder, sorted, folders ending in "/".
  std::vector<std::string> listing() const;

  // Runs psapgen with `args`.
  RunResult run(const std::vector<std::string>& args, const RunOptions& options = {}) const;
  // Runs psapgen-check with `args`.
  RunResult run_check(const std::vector<std::string>& args, const RunOptions& options = {}) const;

 private:
  RunResult run_program(const char* binary, const std::vector<std::string>& args,
                        const RunOptions& options) const;
  std::string path_;
};

// Whether the runs go through PSAPGEN_E2E_WRAPPER (valgrind, say), which
// chooses argv[0] itself and cannot start in a removed folder.
bool wrapped();

// Whether limits that the kernel enforces (ulimit -v, -s) can be set for a
// run: they do not mix with the shadow memory of the sanitizers or with a
// wrapper.
bool limits_apply();

// The library that makes the child's allocations fail on request (see
// shim/failing_allocator.cpp), for LD_PRELOAD; empty where it is not built.
std::string failing_allocator();

// What runs on the site of fixtures/site.yaml have in common.
namespace fixture_site {
// Its node files, relative to the run folder.
inline const std::string kFirst = "acme/sbc0-psap1.acme.example.net.yaml";
inline const std::string kSecond = "acme/sbc1-psap1.acme.example.net.yaml";
// A comment of over 1 MiB, which makes a template larger than any real site's
// without changing what it renders.
inline const std::string kLargeComment = "{{/*" + std::string(std::size_t{1} << 20, ' ') + "*/}}";
}  // namespace fixture_site

// `piece` written `times` times in a row.
std::string repeat(const std::string& piece, std::size_t times);

// The whole of the file at `path`; throws when it cannot be read.
std::string whole_file(const std::string& path);

// The fixture file `name` from tests/e2e/fixtures.
std::string fixture(const std::string& name);

}  // namespace e2e
