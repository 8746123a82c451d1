/*
 * Both overloads loop until the kernel has taken every byte, since one call may accept only a
 * part. The first shortens its view; the second keeps its position as a piece and an offset into
 * it.
 */
#include "base/write.h"

#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace base {

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // a descriptor that takes nothing would loop forever
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int write_all(int fd, std::span<const std::string_view> pieces) {
  std::size_t piece = 0;  // the first piece not written whole
  std::size_t done = 0;   // its bytes written already
  while (piece < pieces.size()) {
    std::array<iovec, kPiecesInOneWrite> vec{};
    std::size_t count = 0;
    for (std::size_t i = piece; i < pieces.size() && count < vec.size(); ++i) {
      const std::string_view rest = pieces[i].substr(i == piece ? done : 0);
      vec[count++] = {const_cast<char*>(rest.data()), rest.size()};
    }
    const ssize_t n = ::writev(fd, vec.data(), static_cast<int>(count));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    std::size_t left = static_cast<std::size_t>(n);
    const std::size_t before = piece;
    // Moves past the pieces written whole. With sizes 5, 1 and 4 and n = 7, `left` falls to 2,
    // then 1, and `done` ends as 1 in the third piece.
    while (piece < pieces.size() && left >= pieces[piece].size() - done) {
      left -= pieces[piece].size() - done;
      ++piece;
      done = 0;
    }
    done += left;
    // A batch of empty pieces also gives 0 but moves `piece` on, so it is no error.
    if (n == 0 && piece == before) return EIO;  // a descriptor that takes nothing
  }
  return 0;
}

}  // namespace base
