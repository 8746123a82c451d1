// The language server's reader and dispatcher on arbitrary bytes, as a
// client's stream: every input ends in well-formed messages and no crash,
// and the server says the same whether the stream arrives whole or in
// pieces of any size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/framing.h"
#include "lsp/json_rpc.h"
#include "lsp/server.h"
#include "lsp/template_analysis.h"

namespace {

// Keeps every message the server sends, as its text, after checking that
// it is a response or a notification of the protocol.
class CheckedOutbox final : public lsp::Outbox {
 public:
  void send(const lsp::Json& message) override {
    if (!message.is_object() || message.value("jsonrpc", "") != "2.0") __builtin_trap();
    const bool answer =
        message.contains("id") && (message.contains("result") != message.contains("error"));
    const bool notice = !message.contains("id") && message.contains("method") &&
                        message["method"].is_string() && message.contains("params");
    if (answer == notice) __builtin_trap();
    texts.push_back(lsp::serialize(message));
  }
  std::vector<std::string> texts;
};

// What the server sends for `stream` fed in pieces of the sizes that
// `piece` gives in turn (0: all at once), and its exit status.
std::vector<std::string> serve(std::string_view stream, std::size_t piece, int& status) {
  CheckedOutbox out;
  lsp::TemplateAnalysis templates;
  lsp::Server server(out, templates, "0");
  lsp::MessageReader reader;
  std::size_t size = piece;
  while (!stream.empty() && !server.exit_status()) {
    const std::size_t n = piece == 0 ? stream.size() : std::min(size, stream.size());
    reader.feed(stream.substr(0, n), server);
    stream.remove_prefix(n);
    size = size % 7 + 1;  // 1 to 7 bytes, changing
  }
  server.end_of_input();
  status = server.exit_status().value_or(-1);
  if (status != 0 && status != 1) __builtin_trap();
  return out.texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view stream(reinterpret_cast<const char*>(data), size);
  int whole_status = 0;
  int cut_status = 0;
  const std::vector<std::string> whole = serve(stream, 0, whole_status);
  const std::size_t first_piece = size == 0 ? 1 : data[0] % 5 + 1;
  const std::vector<std::string> cut = serve(stream, first_piece, cut_status);
  if (whole != cut || whole_status != cut_status) __builtin_trap();
  return 0;
}
