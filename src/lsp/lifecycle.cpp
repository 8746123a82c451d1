/*
 * Judges messages by the current stage and the method's name, and turns the stage into the exit
 * status.
 */
#include "lsp/lifecycle.h"

namespace lsp {

Lifecycle::Admission Lifecycle::admit_request(std::string_view method) const {
  switch (stage_) {
    case Stage::Uninitialized:
      return method == "initialize" ? Admission::Handle : Admission::NotInitialized;
    case Stage::Running:
      return method == "initialize" ? Admission::AlreadyInitialized : Admission::Handle;
    case Stage::ShutDown:
      return Admission::AfterShutdown;
  }
  return Admission::AfterShutdown;
}

bool Lifecycle::admit_notification(std::string_view method) const {
  return method == "exit" || stage_ == Stage::Running;
}

void Lifecycle::exit() {
  // Only the first call counts: after exit has set 1, the end of the input leaves it at 1.
  if (!exit_status_) exit_status_ = stage_ == Stage::ShutDown ? 0 : 1;
}

}  // namespace lsp
