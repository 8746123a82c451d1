#include "lsp/session.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <new>

#include "base/write.h"
#include "lsp/framing.h"
#include "lsp/server.h"

namespace lsp {
namespace {

// Messages framed and written at once, each in one write(2) where the
// system takes it so; a failed write ends the session.
class FdOutbox final : public Outbox {
 public:
  explicit FdOutbox(int fd) : fd_(fd) {}
  void send(const Json& message) override {
    if (failed_) return;
    failed_ = base::write_all(fd_, frame(serialize(message))) != 0;
  }
  bool failed() const { return failed_; }

 private:
  int fd_;
  bool failed_ = false;
};

}  // namespace

int serve(int in_fd, int out_fd, TemplateFeatures& templates, const std::string& version) {
  constexpr int kClientGone = 1;
  FdOutbox out(out_fd);
  Server server(out, templates, version);
  MessageReader reader;
  std::array<char, kReadBytes> buffer{};
  while (!server.exit_status() && !out.failed()) {
    const ssize_t got = ::read(in_fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      server.end_of_input();
      break;
    }
    reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)), server);
  }
  if (out.failed()) return kClientGone;
  return server.exit_status().value_or(kClientGone);
}

}  // namespace lsp
