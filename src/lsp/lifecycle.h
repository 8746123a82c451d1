// The stages of a session: before initialize, running, after shutdown, and
// ended by exit; which messages each stage admits, and the exit status.
#pragma once

#include <optional>
#include <string_view>

namespace lsp {

class Lifecycle {
 public:
  // What becomes of a request in the current stage.
  enum class Admission : unsigned char {
    Handle,              // answer it
    NotInitialized,      // before initialize: ServerNotInitialized
    AfterShutdown,       // after shutdown: InvalidRequest
    AlreadyInitialized,  // a second initialize: InvalidRequest
  };
  Admission admit_request(std::string_view method) const;
  // Whether a notification is handled; the others are dropped. Before
  // initialize and after shutdown only exit is.
  bool admit_notification(std::string_view method) const;

  // initialize was answered.
  void initialized() { stage_ = Stage::Running; }
  // shutdown was answered.
  void shut_down() { stage_ = Stage::ShutDown; }
  // exit arrived, or the input ended: status 0 after shutdown, 1 otherwise.
  void exit();

  // Set once the session is over.
  std::optional<int> exit_status() const { return exit_status_; }

 private:
  enum class Stage : unsigned char { Uninitialized, Running, ShutDown };
  Stage stage_ = Stage::Uninitialized;
  std::optional<int> exit_status_;
};

}  // namespace lsp
