// The server's answers as the protocol writes them: byte places made into
// positions of the agreed encoding, and the protocol's objects in JSON.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "lsp/diagnostic.h"
#include "lsp/features.h"
#include "lsp/json_rpc.h"
#include "lsp/position.h"

namespace lsp {

// The most diagnostics published for one document; a last one says how many
// more were found.
inline constexpr std::size_t kMaxPublishedDiagnostics = 1000;

// Positions of one text in one encoding.
class PositionMap {
 public:
  PositionMap(std::string_view text, Encoding encoding)
      : text_(text), lines_(text), encoding_(encoding) {}
  Json position(std::size_t offset) const;
  Json range(ByteRange range) const;
  std::size_t offset(Position position) const;

 private:
  std::string_view text_;
  LineIndex lines_;
  Encoding encoding_;
};

// The params of textDocument/publishDiagnostics, source "psapgen".
Json diagnostics_params(std::string_view uri, std::int64_t version, const PositionMap& at,
                        std::span<const Diagnostic> diagnostics);
Json completion_items(const PositionMap& at, std::span<const CompletionEntry> entries);
Json hover_result(const PositionMap& at, const HoverText& hover);
Json locations(std::string_view uri, const PositionMap& at,
               std::span<const TargetLocation> targets);
Json document_symbols(const PositionMap& at, std::span<const SymbolEntry> symbols);

}  // namespace lsp
